#pragma once
// Which Qt platform to ask for before the application starts.

#include <optional>
#include <string>

namespace dovetta {

struct Environment {
  std::optional<std::string> qtPlatform;     // QT_QPA_PLATFORM
  std::optional<std::string> waylandDisplay; // WAYLAND_DISPLAY
  std::optional<std::string> x11Display;     // DISPLAY
};

// Under Wayland a client cannot place its own window, so the remembered
// position would be lost without a word. Where XWayland is there too and
// the user has chosen no platform, ask for X11.
std::optional<std::string> preferredPlatform(const Environment& env);

// Whether any display is there to open a window on.
bool haveDisplay(const Environment& env);

Environment currentEnvironment();

}  // namespace dovetta
