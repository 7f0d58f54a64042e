#pragma once
// The SPIonic font's map: for each character code it draws, the letter,
// mark or punctuation it gives, as Unicode. The stand-in glyphs, the chart
// and the converter all read this one table.

#include <cstdint>
#include <span>
#include <string_view>

namespace dovetta::font {

enum class Kind : std::uint8_t {
  letter,       // a Greek letter
  mark,         // a breathing, accent or other diacritic, for the letter next to it
  punctuation,  // a sign of its own
  carrier,      // the 7 key: a no-break space, typed to carry a mark
};

// The font draws most marks twice: a narrow form for narrow letters and a
// wide one for wide letters. Unicode has one mark for both.
enum class Width : std::uint8_t { none, narrow, wide };

// Where a mark drawn on its own stands: most in the middle, but a mark
// whose meaning is its place on the letter keeps to it, so that the dot
// below is no raised dot; the overline is a line over the whole letter.
enum class Place : std::uint8_t { middle, low, across };

// The combining marks, as bits of a set.
enum Mark : std::uint16_t {
  kSmooth = 1 << 0,
  kRough = 1 << 1,
  kAcute = 1 << 2,
  kGrave = 1 << 3,
  kCircumflex = 1 << 4,
  kDieresis = 1 << 5,
  kIotaSubscript = 1 << 6,
  kMacron = 1 << 7,
  kDotBelow = 1 << 8,
  kOverline = 1 << 9,
};

struct FontCode {
  char code;
  Kind kind;
  std::string_view unicode;  // UTF-8: the letter or sign; for a mark, its combining marks
  std::uint16_t marks = 0;   // for a mark
  Width width = Width::none;
  std::string_view drawn = {};  // a mark as the stand-ins draw it alone: a spacing form
  Place place = Place::middle;
  std::string_view name = {};   // a mark's name, as its key's description gives it
};

// Every code the font draws, in the order of the keyboard.
std::span<const FontCode> fontCodes();

// The code's row, or nullptr for a character the font has no glyph for.
const FontCode* fontCode(char32_t c);

// The combining code point of each mark, in the order they follow a
// letter: macron, dieresis, breathing, accent, then the rest.
struct MarkOrder {
  Mark mark;
  char32_t combining;
};
std::span<const MarkOrder> markOrder();

}  // namespace dovetta::font
