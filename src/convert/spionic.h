#pragma once
// SPIonic-encoded text into Unicode polytonic Greek, by the font's map.
//
// Letters become Greek letters and signs their Unicode signs. A run of mark
// keys, in any order, attaches to a letter: to the small letter right
// before it; otherwise to the capital right after it, where a 7 typed to
// carry the marks is dropped; otherwise to the capital right before it.
// The marks follow the letter as macron, dieresis, breathing, accent, iota
// subscript, composed to normalisation form C. A run that attaches to
// nothing becomes the spacing form of its marks. Nothing is dropped: a
// character the font has no glyph for passes through.

#include <string>
#include <string_view>
#include <vector>

namespace dovetta::convert {

struct Warning {
  int line;    // from 1
  int column;  // from 1, in characters
  std::string message;
};

struct Converted {
  std::string text;  // UTF-8
  std::vector<Warning> warnings;
  bool readAsWindows1252 = false;  // the bytes were no valid UTF-8
};

// From code points; line ends stay as they are.
Converted fromSpionic(std::u32string_view text);

// From bytes: UTF-8, or Windows-1252 where they are not valid UTF-8.
Converted fromSpionicBytes(std::string_view bytes);

}  // namespace dovetta::convert
