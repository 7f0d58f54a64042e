#include "app/platform_choice.h"

#include <cstdlib>

#if !defined(_WIN32)
#include <pwd.h>
#include <unistd.h>
#endif
#ifdef DOVETTA_HAVE_XCB
#include <xcb/xcb.h>
#endif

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

bool usesX11(const Environment& env) {
  if (set(env.qtPlatform)) return env.qtPlatform->rfind("xcb", 0) == 0;
  return set(env.x11Display) && !set(env.waylandDisplay);
}

bool x11DisplayAnswers() {
#ifdef DOVETTA_HAVE_XCB
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
#else
  return true;
#endif
}

ConfigEnvironment validConfigEnvironment(ConfigEnvironment env, const std::string& passwordHome) {
  if (env.xdgConfigHome && (env.xdgConfigHome->empty() || env.xdgConfigHome->front() != '/')) env.xdgConfigHome.reset();
  if (!set(env.home) && !passwordHome.empty()) env.home = passwordHome;
  return env;
}

void useValidConfigEnvironment() {
#if !defined(_WIN32)
  const ConfigEnvironment now{variable("XDG_CONFIG_HOME"), variable("HOME")};
  std::string passwordHome;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) passwordHome = entry->pw_dir;
  const ConfigEnvironment valid = validConfigEnvironment(now, passwordHome);
  if (now.xdgConfigHome && !valid.xdgConfigHome) ::unsetenv("XDG_CONFIG_HOME");
  if (valid.home && valid.home != now.home) ::setenv("HOME", valid.home->c_str(), 1);
#endif
}

Environment currentEnvironment() {
  return {variable("QT_QPA_PLATFORM"), variable("WAYLAND_DISPLAY"), variable("DISPLAY")};
}

}  // namespace dovetta
