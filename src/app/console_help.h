// SPDX-License-Identifier: MIT
#pragma once
// --help and --version of the window programs, answered on the console
// before any window system is asked for: `dovetta --help` in a terminal, or
// where there is no display, prints and exits as a console program does.

#include <cstdio>
#include <cstring>
#include <optional>

namespace dovetta {

// The exit status where argv asks for the help or the version, else none.
// Arguments after "--" are files, not options.
inline std::optional<int> answerOnConsole(int argc, char* argv[], const char* help, const char* versionLine) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--")) break;
    const char* text = nullptr;
    if (!std::strcmp(a, "-h") || !std::strcmp(a, "--help") || !std::strcmp(a, "--help-all"))
      text = help;
    else if (!std::strcmp(a, "-v") || !std::strcmp(a, "--version"))
      text = versionLine;
    if (!text) continue;
    std::fputs(text, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  return std::nullopt;
}

}  // namespace dovetta
