// SPDX-License-Identifier: MIT
#pragma once
// A keyboard for Keyman, written in its compiled format (.kmx): the
// structures are Keyman's own (keyman/kmx_file.h), the layout of the file
// theirs, so that every Keyman engine loads it as one its compiler made.

#include <cstdint>
#include <string>
#include <vector>

namespace dovetta::typing {

// Where the text before the cursor ends in `context`, the key that types
// `key` on a US keyboard replaces that context with `output`; `key` '\b'
// is Backspace. In a group that uses no keys, a rule matches the context
// alone, as it stands after the key's own rules. Keyman takes the first
// rule of a group that matches, so each group keeps the longest contexts
// first. Contexts and outputs may hold the codes below.
struct Rule {
  std::u16string context;
  char16_t key = 0;
  std::u16string output;
};

struct Group {
  std::u16string name;
  bool usingKeys = true;
  std::vector<Rule> rules;
  std::u16string noMatch;  // the output where no rule of a group using keys matches
};

struct Keyboard {
  std::u16string name;       // as Keyman lists it
  std::u16string version;    // of the keyboard, such as "1.1.0"
  std::u16string copyright;
  std::u16string languages;  // BCP 47 tags: "grc"
  std::u16string message;    // shown when it is installed
  std::vector<std::u16string> stores;  // sets of characters, for anyOf and indexOf
  std::vector<Group> groups;           // keys start in the first
};

// In a context: nothing stands before (the start of the text).
std::u16string atStart();
// In a context: any one character of store `store`.
std::u16string anyOf(std::size_t store);
// In an output: the character of `store` at the place that the character
// at `position` (from 1) of the context has in the store of its anyOf.
std::u16string indexOf(std::size_t store, std::size_t position);
// In an output: the rules of group `group` go on from here.
std::u16string useGroup(std::size_t group);

std::vector<std::uint8_t> kmxFile(const Keyboard& keyboard);

}  // namespace dovetta::typing
