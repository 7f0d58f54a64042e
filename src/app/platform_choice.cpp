#include "app/platform_choice.h"

#include <cstdlib>

namespace dovetta {
namespace {

bool set(const std::optional<std::string>& v) { return v && !v->empty(); }

std::optional<std::string> variable(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

}  // namespace

std::optional<std::string> preferredPlatform(const Environment& env) {
  if (set(env.qtPlatform)) return std::nullopt;
  if (set(env.waylandDisplay) && set(env.x11Display)) return "xcb";
  return std::nullopt;
}

bool haveDisplay(const Environment& env) {
#if defined(_WIN32) || defined(__APPLE__)
  (void)env;
  return true;
#else
  return set(env.qtPlatform) || set(env.waylandDisplay) || set(env.x11Display);
#endif
}

Environment currentEnvironment() {
  return {variable("QT_QPA_PLATFORM"), variable("WAYLAND_DISPLAY"), variable("DISPLAY")};
}

}  // namespace dovetta
