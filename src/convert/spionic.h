// SPDX-License-Identifier: MIT
#pragma once
// SPIonic-encoded text into Unicode polytonic Greek, by the font's map.
//
// Letters become Greek letters and signs their Unicode signs, as
// normalisation form C writes them (";" is U+003B, ":" U+00B7). A run of
// mark keys, in any order, attaches to a letter by the kind of each mark:
// - the dot below, macron, overline, dieresis and iota subscript are
//   overstrikes, drawn over the letter right before them, small or capital;
//   with no letter there, they go to the capital right after them;
// - breathings and accents go to the small letter right before them;
//   otherwise to the capital right after them; otherwise to the capital
//   right before them.
// So a run that mixes both kinds between two capitals splits: overstrikes
// back, breathings and accents forward. A 7 typed to carry marks to a
// capital is dropped where it stands after a blank or at the start of a
// line; elsewhere it stays the no-break space it is. The marks follow the
// letter as macron, dieresis, breathing, accent, iota subscript, composed
// to normalisation form C. A run that attaches to nothing becomes the
// spacing form of its marks. Nothing is dropped: a character the font has
// no glyph for passes through. No rule reaches across a line end, so text
// cut at line ends converts piece by piece as it does whole; cutPoint()
// finds such places within a line too.
//
// Two habits of typists are read as they were meant, each with a note,
// unless the caller asks for the marks as typed:
// - a smooth breathing typed on a consonant other than rho at the end of a
//   word was the apostrophe of an elision, before the font had a key for
//   it: a)ll) gives "ἀλλ’", as ' does;
// - the dieresis of the " key at a word's start, or at the end of a word on
//   a letter that can carry no dieresis (any but iota and upsilon), was a
//   quotation mark: "kalw=j" gives "“καλῶς”".
// A soft hyphen, zero-width space or joiner between a letter and its marks
// does not part them: the marks join the letter, and the invisible
// character follows it. Typographic quotes, dashes and the no-break space,
// plainly meant though the font has no glyph for them, pass without a
// warning.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dovetta::convert {

struct Warning {
  int line;    // from 1
  int column;  // from 1, in characters
  std::string message;
  bool note = false;  // no fault: how a typing habit was read
};

// What a text is written in, for the readers into Unicode.
enum class Scheme : unsigned char { spionic, betaCode };

struct Options {
  bool asTyped = false;  // every mark where it fell: no habit read as punctuation
  Scheme from = Scheme::spionic;
  bool toSpionic = false;  // the other way: Unicode Greek into SPIonic's keys
};

// Where a stretch of the output came from: the bytes from `offset` up to
// the next piece's were made by the input character at `source` (a letter
// with all its marks, a sign, or marks standing alone).
struct Piece {
  std::size_t source;
  std::size_t offset;
};

// How many warnings a conversion keeps, the first ones, and as many notes;
// warningCount and noteCount count them all, so that a file of junk costs
// no memory for them. A
// conversion with pieces keeps every warning: its caller maps them back to
// places of its own, and may drop some.
inline constexpr std::size_t kKeptWarnings = 20;

struct Converted {
  std::string text;  // UTF-8
  std::vector<Warning> warnings;   // the first kKeptWarnings, the first as many notes, or all with pieces
  std::size_t warningCount = 0;    // all of them, notes aside
  std::size_t noteCount = 0;
  bool readAsWindows1252 = false;  // the bytes were no valid UTF-8
  std::vector<Piece> pieces;       // in order, where asked for
};

// From code points; line ends stay as they are. With `pieces`, it also
// tells which input character made which stretch of the output.
Converted fromSpionic(std::u32string_view text, bool pieces = false, const Options& options = {});

// From bytes: UTF-8, or Windows-1252 where they are not valid UTF-8.
Converted fromSpionicBytes(std::string_view bytes, const Options& options = {});

// The same into a result whose buffers are reused from call to call, for
// converting a stream chunk by chunk.
void fromSpionicBytes(std::string_view bytes, Converted& into, const Options& options = {});

// Where `text` (UTF-8 or Windows-1252) may be cut so that its two parts,
// converted one after the other, give what the whole gives: after the last
// line end, else before a blank or a sign, else between two letters or
// after a small letter's marks (unless a habit may read one of them at the
// word's end); never inside a run of marks or next to a carrier 7, which
// reach across. The length of the first part, or 0 where there is no such
// place. Linear in the text's length.
std::size_t cutPoint(std::string_view text);

// Whether a character the font has no glyph for passes without a warning:
// one that shows nothing, or a typographic sign plainly meant.
bool passesQuietly(char32_t c);

}  // namespace dovetta::convert
