// SPDX-License-Identifier: MIT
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
// the user has chosen no platform, ask for X11. Where a Wayland display is
// the only one, ask for it: Qt's default, X11, would find no display.
std::optional<std::string> preferredPlatform(const Environment& env);

// Whether any display is there to open a window on.
bool haveDisplay(const Environment& env);

// Whether Qt will open the X11 display: asked for, or the default where
// DISPLAY is set and no Wayland display is.
bool usesX11(const Environment& env);

// Whether Qt will open a Wayland display: asked for, or the only display.
bool usesWayland(const Environment& env);

// The socket of a Wayland display, as clients find it: WAYLAND_DISPLAY
// (wayland-0 where unset or empty) in XDG_RUNTIME_DIR, or the path itself
// where it is absolute. None without a runtime folder.
std::optional<std::string> waylandSocket(const std::optional<std::string>& display,
                                         const std::optional<std::string>& runtimeDir);

// Whether a compositor listens at that socket, or one handed its
// connection over in WAYLAND_SOCKET. Qt aborts where none does.
bool waylandDisplayAnswers();

// Whether the X server of DISPLAY answers. Qt aborts where it does not;
// asked first, the program can say so in one line.
bool x11DisplayAnswers();

Environment currentEnvironment();

}  // namespace dovetta
