// SPDX-License-Identifier: MIT
#include "typing/kmn_source.h"

#include <cstdio>

#define KMN_KBP
#include <keyman/kmx_file.h>

namespace dovetta::typing {
namespace {

using namespace km::kbp::kmx;

// Pads to at least four hex digits and lets longer values run on, so 0x3B1 gives U+03B1 and
// 0x1F600 gives U+1F600.
std::string codePoint(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

// A string of characters and codes as the language writes it: each
// character as U+XXXX, each code as its word.
std::string spelled(const std::u16string& s, const std::vector<std::string>& groupNames) {
  std::string out;
  const auto word = [&](const std::string& w) {
    if (!out.empty()) out += ' ';
    out += w;
  };
  // The loop has no step of its own: each branch moves `i` past all it read, a code's arguments
  // included, or those would be spelled as characters.
  for (std::size_t i = 0; i < s.size();) {
    // A sentinel that ends the string has no code after it and is spelled as a plain character.
    if (s[i] == UC_SENTINEL && i + 1 < s.size()) {
      const char16_t what = s[i + 1];
      if (what == CODE_NUL) {
        word("nul");
        i += 2;
      } else if (what == CODE_ANY) {
        // Store numbers count from one in the string but from zero in the names kmnSource writes,
        // so a 1 here becomes s0.
        word("any(s" + std::to_string(s[i + 2] - 1) + ")");
        i += 3;
      } else if (what == CODE_INDEX) {
        word("index(s" + std::to_string(s[i + 2] - 1) + ", " + std::to_string(s[i + 3]) + ")");
        i += 4;
      } else if (what == CODE_USE) {
        // Group numbers count from one too. A 0 wraps round to a huge index, so `at` throws for it
        // as for a number past the last group.
        word("use(" + groupNames.at(s[i + 2] - 1u) + ")");
        i += 3;
      } else {
        i += 2;
      }
      continue;
    }
    char32_t c = s[i++];
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    if (c >= 0xD800 && c < 0xDC00 && i < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
    word(codePoint(c));
  }
  return out;
}

// Whatever can't stand inside single quotes closes them, goes in as a code point and opens them
// again: a'b becomes 'a' U+0027 'b'.
std::string quoted(const std::u16string& s) {
  std::string out;
  for (const char16_t c : s) {
    if (c < 0x80 && c != '\'') {
      out += static_cast<char>(c);
    } else {
      out += "' " + codePoint(c) + " '";
    }
  }
  return "'" + out + "'";
}

std::string keyOf(char16_t key) {
  if (key == u'\b') return "[K_BKSP]";
  // An apostrophe would end a single-quoted string, so it takes double quotes.
  if (key == u'\'') return "\"'\"";
  return "'" + std::string(1, static_cast<char>(key)) + "'";
}

}  // namespace

std::string kmnSource(const Keyboard& keyboard) {
  // Filled before anything is spelled, since a rule may use a group that is written further down.
  std::vector<std::string> groupNames;
  // Group names are ASCII; a number makes each one its own.
  for (std::size_t g = 0; g < keyboard.groups.size(); ++g)
    groupNames.push_back(std::string(keyboard.groups[g].name.begin(), keyboard.groups[g].name.end()) + std::to_string(g));
  std::string out = "c Made by dovetta-cli keyboard from the SPIonic font's map.\n\n";
  out += "store(&NAME) " + quoted(keyboard.name) + "\n";
  out += "store(&VERSION) '10.0'\n";
  if (!keyboard.version.empty()) out += "store(&KEYBOARDVERSION) " + quoted(keyboard.version) + "\n";
  if (!keyboard.copyright.empty()) out += "store(&COPYRIGHT) " + quoted(keyboard.copyright) + "\n";
  if (!keyboard.languages.empty()) out += "store(&ETHNOLOGUECODE) " + quoted(keyboard.languages) + "\n";
  if (!keyboard.message.empty()) out += "store(&MESSAGE) " + quoted(keyboard.message) + "\n";
  // The first group is where typing starts, so the keyboard must have at least one.
  out += "store(&TARGETS) 'any'\n\nbegin Unicode > use(" + groupNames.front() + ")\n\n";
  for (std::size_t i = 0; i < keyboard.stores.size(); ++i)
    out += "store(s" + std::to_string(i) + ") " + spelled(keyboard.stores[i], groupNames) + "\n";
  for (std::size_t g = 0; g < keyboard.groups.size(); ++g) {
    const Group& group = keyboard.groups[g];
    out += "\ngroup(" + groupNames[g] + ")" + (group.usingKeys ? " using keys" : "") + "\n";
    for (const Rule& r : group.rules) {
      std::string context = spelled(r.context, groupNames);
      // The plus sign stands before the key even with no context: + 'a'.
      if (group.usingKeys) context += (context.empty() ? "+ " : " + ") + keyOf(r.key);
      const std::string output = spelled(r.output, groupNames);
      // A rule that puts out nothing still needs a right-hand side, hence nul.
      out += context + " > " + (output.empty() ? "nul" : output) + "\n";
    }
    if (!group.noMatch.empty()) out += "nomatch > " + spelled(group.noMatch, groupNames) + "\n";
  }
  return out;
}

}  // namespace dovetta::typing
