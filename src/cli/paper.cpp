// SPDX-License-Identifier: MIT
#include "cli/paper.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <langinfo.h>

namespace dovetta::cli {
namespace {

// The second search runs from the back, and base() turns its result into the position just after
// the last character kept. A string of blanks is already empty by then.
std::string trimmed(std::string s) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
  s.erase(std::find_if_not(s.rbegin(), s.rend(), blank).base(), s.end());
  return s;
}

// libpaper's file: the first line that is no comment names the paper.
std::optional<std::string> paperInFile(const std::string& path) {
  // A file that cannot be opened yields no lines, and so no paper.
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    line = trimmed(line);
    if (!line.empty() && line.front() != '#') return line;
  }
  return std::nullopt;
}

// The paper of a locale, by glibc's data where the locale is installed,
// else by its territory: letter in the Americas' letter countries.
std::optional<chart::Paper> paperOfLocale(const std::string& locale) {
  // These locales name no country, so they say nothing about paper.
  if (locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return std::nullopt;
  // The name is copied because a later setlocale call may overwrite the string this one returns.
  const char* before = std::setlocale(LC_PAPER, nullptr);
  const std::string saved = before ? before : "C";
  if (std::setlocale(LC_PAPER, locale.c_str())) {
    // glibc returns the width in millimetres as the pointer's own value, not as text to be read.
    // It has to be fetched before the old locale is restored.
    const auto width = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(nl_langinfo(_NL_PAPER_WIDTH)));
    std::setlocale(LC_PAPER, saved.c_str());
    if (width == 216) return chart::Paper::letter;
    if (width == 210) return chart::Paper::a4;
    return std::nullopt;
  }
  const std::size_t underscore = locale.find('_');
  if (underscore == std::string::npos) return std::nullopt;
  // en_US.UTF-8 gives US and so letter; de_DE gives DE, which is not in the list, and so A4.
  const std::string territory = locale.substr(underscore + 1, 2);
  for (const char* t : {"US", "CA", "MX", "CL", "CO", "VE", "PH", "CR", "GT", "PA", "SV", "DO", "PR", "NI"})
    if (territory == t) return chart::Paper::letter;
  return chart::Paper::a4;
}

}  // namespace

// Case and surrounding blanks do not matter, so a value read from a variable or a file needs no
// preparation.
std::optional<chart::Paper> paperNamed(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  name = trimmed(name);
  if (name == "a4") return chart::Paper::a4;
  if (name == "letter") return chart::Paper::letter;
  return std::nullopt;
}

// A PAPERSIZE or a file with an unknown name lets the search go on.
std::optional<chart::Paper> systemPaper(const std::function<std::optional<std::string>(const char*)>& environment) {
  if (const auto size = environment("PAPERSIZE"); size && !size->empty())
    if (const auto paper = paperNamed(*size)) return paper;
  const auto conf = environment("PAPERCONF");
  if (const auto line = paperInFile(conf && !conf->empty() ? *conf : "/etc/papersize"))
    if (const auto paper = paperNamed(*line)) return paper;
  // The first of the two that is set and not empty decides alone: with LC_ALL=C the result is
  // nothing, whatever LC_PAPER says.
  for (const char* variable : {"LC_ALL", "LC_PAPER"})
    if (const auto locale = environment(variable); locale && !locale->empty()) return paperOfLocale(*locale);
  return std::nullopt;
}

std::optional<chart::Paper> systemPaper() {
  return systemPaper([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace dovetta::cli
