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

// Where a stretch of the output came from: the bytes from `offset` up to
// the next piece's were made by the input character at `source` (a letter
// with all its marks, a sign, or marks standing alone).
struct Piece {
  std::size_t source;
  std::size_t offset;
};

struct Converted {
  std::string text;  // UTF-8
  std::vector<Warning> warnings;
  bool readAsWindows1252 = false;  // the bytes were no valid UTF-8
  std::vector<Piece> pieces;       // in order, where asked for
};

// From code points; line ends stay as they are. With `pieces`, it also
// tells which input character made which stretch of the output.
Converted fromSpionic(std::u32string_view text, bool pieces = false);

// From bytes: UTF-8, or Windows-1252 where they are not valid UTF-8.
Converted fromSpionicBytes(std::string_view bytes);

}  // namespace dovetta::convert
