// SPDX-License-Identifier: MIT
#include "app/config_environment.h"

#include <cstdlib>

#if !defined(_WIN32)
#include <pwd.h>
#include <unistd.h>
#endif

namespace dovetta {
namespace {

// Reads the two variables, corrects them in a function that touches no process state, and writes
// back only what changed; on Windows it does nothing.
bool set(const std::optional<std::string>& v) { return v && !v->empty(); }

std::optional<std::string> variable(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

}  // namespace

ConfigEnvironment validConfigEnvironment(ConfigEnvironment env, const std::string& passwordHome) {
  // An empty value goes the same way as a relative one: "conf" is dropped, "/home/a/conf" stays.
  if (env.xdgConfigHome && (env.xdgConfigHome->empty() || env.xdgConfigHome->front() != '/')) env.xdgConfigHome.reset();
  if (!set(env.home) && !passwordHome.empty()) env.home = passwordHome;
  return env;
}

void useValidConfigEnvironment() {
#if !defined(_WIN32)
  const ConfigEnvironment now{variable("XDG_CONFIG_HOME"), variable("HOME")};
  std::string passwordHome;
  // A user without an entry gives null; passwordHome then stays empty and HOME is left as it was.
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) passwordHome = entry->pw_dir;
  const ConfigEnvironment valid = validConfigEnvironment(now, passwordHome);
  if (now.xdgConfigHome && !valid.xdgConfigHome) ::unsetenv("XDG_CONFIG_HOME");
  if (valid.home && valid.home != now.home) ::setenv("HOME", valid.home->c_str(), 1);
#endif
}

}  // namespace dovetta
