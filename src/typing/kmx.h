#pragma once
// A keyboard for Keyman, written in its compiled format (.kmx) from a list
// of rules: the structures are Keyman's own (keyman/kmx_file.h), the layout
// of the file theirs, so that every Keyman engine loads it as one its
// compiler made.

#include <cstdint>
#include <string>
#include <vector>

namespace dovetta::typing {

// Where the text before the cursor ends in `context` (and, with `atStart`,
// nothing stands before it), the key that types `key` on a US keyboard
// replaces that context with `output`; `key` '\b' is Backspace. A key no
// rule takes types its own character. Keyman tries the rules in their
// order and takes the first that matches, so the file keeps the longest
// contexts first.
struct Rule {
  std::u16string context;
  bool atStart = false;
  char16_t key = 0;
  std::u16string output;
};

struct KeyboardInfo {
  std::u16string name;       // as Keyman lists it
  std::u16string version;    // of the keyboard, such as "1.1.0"
  std::u16string copyright;
  std::u16string languages;  // BCP 47 tags: "grc"
  std::u16string message;    // shown when it is installed
};

std::vector<std::uint8_t> kmxFile(const KeyboardInfo& info, std::vector<Rule> rules);

}  // namespace dovetta::typing
