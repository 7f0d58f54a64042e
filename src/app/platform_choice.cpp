// SPDX-License-Identifier: MIT
#include "app/platform_choice.h"

#include <cstdlib>

#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif
#ifdef DOVETTA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace dovetta {
namespace {

// An empty variable counts as unset: WAYLAND_DISPLAY="" beside DISPLAY=":0" is a plain X11 session
// to the functions below.
bool set(const std::optional<std::string>& v) { return v && !v->empty(); }

// Whether the platform asked for is of this plugin. A list of them
// ("wayland;xcb") Qt tries in turn: which one it takes is left to Qt.
bool asked(const std::string& platform, const char* plugin) {
  // Searching backwards from index 0 can match only at the start, so this is a prefix test:
  // "wayland-egl" is of "wayland", "wayland;xcb" of neither plugin.
  return platform.find(';') == std::string::npos && platform.rfind(plugin, 0) == 0;
}

// Copies the text, since a later change of the environment may invalidate getenv's pointer.
std::optional<std::string> variable(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

}  // namespace

std::optional<std::string> preferredPlatform(const Environment& env) {
  if (set(env.qtPlatform)) return std::nullopt;
  if (set(env.waylandDisplay) && set(env.x11Display)) return "xcb";
  if (set(env.waylandDisplay)) return "wayland";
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
  if (set(env.qtPlatform)) return asked(*env.qtPlatform, "xcb");
  // With both displays set and no platform chosen, this and usesWayland are both false; "xcb" from
  // preferredPlatform has to be in qtPlatform before this turns true.
  return set(env.x11Display) && !set(env.waylandDisplay);
}

bool usesWayland(const Environment& env) {
  if (set(env.qtPlatform)) return asked(*env.qtPlatform, "wayland");
  return set(env.waylandDisplay) && !set(env.x11Display);
}

std::optional<std::string> waylandSocket(const std::optional<std::string>& display,
                                         const std::optional<std::string>& runtimeDir) {
  const std::string name = set(display) ? *display : "wayland-0";
  // front() needs a non-empty name, which the default above ensures.
  if (name.front() == '/') return name;
  if (!set(runtimeDir)) return std::nullopt;
  return *runtimeDir + "/" + name;
}

bool waylandDisplayAnswers() {
#if defined(_WIN32)
  return true;
#else
  if (set(variable("WAYLAND_SOCKET"))) return true;
  const auto path = waylandSocket(variable("WAYLAND_DISPLAY"), variable("XDG_RUNTIME_DIR"));
  sockaddr_un address{};
  // The terminating zero must fit too: a sun_path of 108 bytes takes a path of at most 107.
  if (!path || path->size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path->c_str(), path->size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);  // closed again before anything runs
  if (fd < 0) return false;
  // A socket file left behind without a listener refuses the connection, so finding the file would
  // not be enough.
  const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answers;
#endif
}

bool x11DisplayAnswers() {
#ifdef DOVETTA_HAVE_XCB
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  // xcb_connect reports failure through the connection's error state, not a null pointer, and a
  // failed connection has to be disconnected as well.
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
#else
  return true;
#endif
}

Environment currentEnvironment() {
  // The order must follow Environment's fields: all three have one type, so a swap would still
  // compile.
  return {variable("QT_QPA_PLATFORM"), variable("WAYLAND_DISPLAY"), variable("DISPLAY")};
}

}  // namespace dovetta
