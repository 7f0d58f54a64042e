// SPDX-License-Identifier: MIT
#pragma once
// Unicode Greek into the SPIonic keys that give it, for those who still
// write with the font, and to tell which keys give a letter.
//
// Each letter is its key and its marks' keys in the order they are typed:
// marks after a small letter; breathings and accents before a capital, and
// the marks drawn over it after it (ᾯ is ({W|), or all after it where a
// small letter stands before it. A mark's key is the one drawn for the
// letter's width: narrow for ι ρ ε ο, wide for the rest. Decomposed input
// reads as composed. A character the font cannot give passes on as it is,
// with a warning, and so does a word whose keys would read back otherwise.

#include <string>
#include <string_view>
#include <vector>

#include "convert/spionic.h"

namespace dovetta::convert {

// From UTF-8 (or Windows-1252 where the bytes are not UTF-8).
Converted toSpionicBytes(std::string_view bytes);
void toSpionicBytes(std::string_view bytes, Converted& into);

// Where text may be cut for toSpionicBytes(): after the last line end, else
// before a blank; 0 where there is none.
std::size_t toSpionicCutPoint(std::string_view text);

// The keys of one character (a letter with its marks, given composed or
// not), each with its name as the chart gives it.
struct Key {
  char key;
  std::string name;  // "omega", "rough breathing, wide"
};
struct Keys {
  std::string shown;      // the character, composed
  std::vector<Key> keys;  // in the order they are typed; none where the font cannot give it
};
// Each character of `text`, in order; blanks are left out.
std::vector<Keys> keysOf(std::u32string_view text);

}  // namespace dovetta::convert
