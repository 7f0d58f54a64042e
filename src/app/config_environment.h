// SPDX-License-Identifier: MIT
#pragma once
// Where the settings folder is, by the environment the program starts in.

#include <optional>
#include <string>

namespace dovetta {

// The XDG Base Directory rules for the settings folder: a
// relative XDG_CONFIG_HOME is invalid and is ignored, and without HOME the
// home folder comes from the password database.
struct ConfigEnvironment {
  std::optional<std::string> xdgConfigHome;  // XDG_CONFIG_HOME
  std::optional<std::string> home;           // HOME
};
ConfigEnvironment validConfigEnvironment(ConfigEnvironment env, const std::string& passwordHome);

// Applies those rules to this process's environment.
void useValidConfigEnvironment();

}  // namespace dovetta
