// SPDX-License-Identifier: MIT
#pragma once
// The SPIonic font's map: for each character code it draws, the letter,
// mark or punctuation it gives, as Unicode. The stand-in glyphs, the chart
// and the converter all read this one table.

#include <array>
#include <cstdint>
#include <span>
#include <string>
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

// The marks drawn over the letter right before them, small or capital: the
// others (breathings and accents) go before a capital.
inline constexpr std::uint16_t kOverstrikes = kDotBelow | kMacron | kOverline | kDieresis | kIotaSubscript;

// The marks drawn alone, in their spacing forms, so that the parts of a
// breathing with an accent stand side by side rather than stacked. The dot
// below and the overline have none.
struct SpacingForm {
  Mark mark;
  std::string_view text;  // UTF-8
};
inline constexpr SpacingForm kSpacingForms[] = {
    {kSmooth, "\u1FBF"},         // psili
    {kRough, "\u1FFE"},          // dasia
    {kAcute, "\u1FFD"},          // oxia
    {kGrave, "\u1FEF"},          // varia
    {kCircumflex, "\u1FC0"},     // perispomeni
    {kDieresis, "\u00A8"},
    {kMacron, "\u00AF"},
    {kIotaSubscript, "\u037A"},  // ypogegrammeni
};

// The mark's spacing form, or nothing for a mark that has none.
constexpr std::string_view spacingForm(Mark mark) {
  for (const SpacingForm& f : kSpacingForms)
    if (f.mark == mark) return f.text;
  return {};
}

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

namespace detail {

constexpr Kind L = Kind::letter;
constexpr Kind P = Kind::punctuation;
constexpr Width N = Width::narrow;
constexpr Width W = Width::wide;
constexpr Width X = Width::none;

// The combining marks.
#define SMOOTH "\u0313"
#define ROUGH "\u0314"
#define ACUTE "\u0301"
#define GRAVE "\u0300"
#define CIRCUMFLEX "\u0342"
#define DIERESIS "\u0308"

constexpr FontCode mark(std::string_view name, char code, std::string_view combining, std::uint16_t marks,
                        Width width, std::string_view drawn, Place place = Place::middle) {
  return {code, Kind::mark, combining, marks, width, drawn, place, name};
}

}  // namespace detail

// Every code the font draws, in the order of the keyboard.
inline constexpr std::array kFontCodes = [] {
  using namespace detail;
  return std::array{
    // Letters, after the font's keyboard map: s stays sigma at the end of a
    // word; j is the final sigma.
    FontCode{'a', L, "\u03B1"}, FontCode{'b', L, "\u03B2"}, FontCode{'g', L, "\u03B3"},
    FontCode{'d', L, "\u03B4"}, FontCode{'e', L, "\u03B5"}, FontCode{'z', L, "\u03B6"},
    FontCode{'h', L, "\u03B7"}, FontCode{'q', L, "\u03B8"}, FontCode{'i', L, "\u03B9"},
    FontCode{'k', L, "\u03BA"}, FontCode{'l', L, "\u03BB"}, FontCode{'m', L, "\u03BC"},
    FontCode{'n', L, "\u03BD"}, FontCode{'c', L, "\u03BE"}, FontCode{'o', L, "\u03BF"},
    FontCode{'p', L, "\u03C0"}, FontCode{'r', L, "\u03C1"}, FontCode{'s', L, "\u03C3"},
    FontCode{'j', L, "\u03C2"}, FontCode{'t', L, "\u03C4"}, FontCode{'u', L, "\u03C5"},
    FontCode{'f', L, "\u03C6"}, FontCode{'x', L, "\u03C7"}, FontCode{'y', L, "\u03C8"},
    FontCode{'w', L, "\u03C9"}, FontCode{'v', L, "\u03DD"},  // digamma
    FontCode{'A', L, "\u0391"}, FontCode{'B', L, "\u0392"}, FontCode{'G', L, "\u0393"},
    FontCode{'D', L, "\u0394"}, FontCode{'E', L, "\u0395"}, FontCode{'Z', L, "\u0396"},
    FontCode{'H', L, "\u0397"}, FontCode{'Q', L, "\u0398"}, FontCode{'I', L, "\u0399"},
    FontCode{'K', L, "\u039A"}, FontCode{'L', L, "\u039B"}, FontCode{'M', L, "\u039C"},
    FontCode{'N', L, "\u039D"}, FontCode{'C', L, "\u039E"}, FontCode{'O', L, "\u039F"},
    FontCode{'P', L, "\u03A0"}, FontCode{'R', L, "\u03A1"}, FontCode{'S', L, "\u03A3"},
    FontCode{'J', L, "\u03D8"},  // qoppa
    FontCode{'T', L, "\u03A4"}, FontCode{'U', L, "\u03A5"}, FontCode{'F', L, "\u03A6"},
    FontCode{'X', L, "\u03A7"}, FontCode{'Y', L, "\u03A8"}, FontCode{'W', L, "\u03A9"},
    FontCode{'V', L, "\u03DC"},  // digamma
    FontCode{'`', L, "\u03E1"},  // sampi

    // Breathings and accents, the narrow form unshifted and the wide one
    // shifted, as the key descriptions name them.
    mark("smooth breathing + acute", '1', SMOOTH ACUTE, kSmooth | kAcute, N, "\u1FCE"),
    mark("smooth breathing + acute", '!', SMOOTH ACUTE, kSmooth | kAcute, W, "\u1FCE"),
    mark("smooth breathing + grave", '2', SMOOTH GRAVE, kSmooth | kGrave, N, "\u1FCD"),
    mark("smooth breathing + grave", '@', SMOOTH GRAVE, kSmooth | kGrave, W, "\u1FCD"),
    mark("rough breathing + acute", '3', ROUGH ACUTE, kRough | kAcute, N, "\u1FDE"),
    mark("rough breathing + acute", '#', ROUGH ACUTE, kRough | kAcute, W, "\u1FDE"),
    mark("rough breathing + grave", '4', ROUGH GRAVE, kRough | kGrave, N, "\u1FDD"),
    mark("rough breathing + grave", '$', ROUGH GRAVE, kRough | kGrave, W, "\u1FDD"),
    mark("dieresis+acute", '5', DIERESIS ACUTE, kDieresis | kAcute, N, "\u1FEE"),
    mark("dieresis+acute", '%', DIERESIS ACUTE, kDieresis | kAcute, W, "\u1FEE"),
    mark("dieresis+grave", '6', DIERESIS GRAVE, kDieresis | kGrave, N, "\u1FED"),
    mark("dieresis+grave", '^', DIERESIS GRAVE, kDieresis | kGrave, W, "\u1FED"),
    mark("acute", '&', ACUTE, kAcute, W, spacingForm(kAcute)),
    // The overline for nomina sacra, drawn as a macron stretched across:
    // the fonts' own overlines are hairlines.
    mark("overstrike for nomina sacra", '8', "\u0305", kOverline, X, spacingForm(kMacron), Place::across),
    mark("rough breathing", '9', ROUGH, kRough, N, spacingForm(kRough)),
    mark("rough breathing", '(', ROUGH, kRough, W, spacingForm(kRough)),
    mark("smooth breathing", '0', SMOOTH, kSmooth, N, spacingForm(kSmooth)),
    mark("smooth breathing", ')', SMOOTH, kSmooth, W, spacingForm(kSmooth)),
    mark("grave", '_', GRAVE, kGrave, W, spacingForm(kGrave)),
    mark("circumflex", '=', CIRCUMFLEX, kCircumflex, N, spacingForm(kCircumflex)),
    mark("circumflex", '~', CIRCUMFLEX, kCircumflex, W, spacingForm(kCircumflex)),
    mark("dieresis", '+', DIERESIS, kDieresis, N, spacingForm(kDieresis)),
    mark("rough breathing + circumflex", '[', ROUGH CIRCUMFLEX, kRough | kCircumflex, N, "\u1FDF"),
    mark("rough breathing + circumflex", '{', ROUGH CIRCUMFLEX, kRough | kCircumflex, W, "\u1FDF"),
    mark("smooth breathing + circumflex", ']', SMOOTH CIRCUMFLEX, kSmooth | kCircumflex, N, "\u1FCF"),
    mark("smooth breathing + circumflex", '}', SMOOTH CIRCUMFLEX, kSmooth | kCircumflex, W, "\u1FCF"),
    mark("grave", '\\', GRAVE, kGrave, N, spacingForm(kGrave)),
    mark("iota subscript", '|', "\u0345", kIotaSubscript, X, spacingForm(kIotaSubscript), Place::low),
    mark("dieresis", '"', DIERESIS, kDieresis, W, spacingForm(kDieresis)),
    mark("macron", '<', "\u0304", kMacron, N, spacingForm(kMacron)),
    mark("macron", '>', "\u0304", kMacron, W, spacingForm(kMacron)),
    mark("acute", '/', ACUTE, kAcute, N, spacingForm(kAcute)),
    // No spacing form: drawn on a no-break space.
    mark("sub-linear dot", '?', "\u0323", kDotBelow, X, "\u00A0\u0323", Place::low),

    // Punctuation and the no-break space.
    FontCode{'7', Kind::carrier, "\u00A0"},
    // The Greek question mark and the raised dot, as normalisation form C
    // writes them: U+037E and U+0387 are only canonical copies of these.
    FontCode{';', P, ";"},
    FontCode{':', P, "\u00B7"},
    FontCode{'\'', P, "\u2019"}, // elision
    FontCode{'-', P, "\u2014"},  // the dash the font draws
    FontCode{',', P, ","},
    FontCode{'.', P, "."},
    FontCode{' ', P, " "},
};
}();

#undef SMOOTH
#undef ROUGH
#undef ACUTE
#undef GRAVE
#undef CIRCUMFLEX
#undef DIERESIS

// The small letters the narrow forms of the marks are drawn for, by their
// keys (ι ρ ε ο); the others with marks take the wide forms.
inline constexpr std::string_view kNarrowLetterKeys = "ireo";

// The narrow and wide form of each mark, as the font's keyboard map pairs
// its keys: the two give the same marks, and every mark key that has a
// width is in one pair.
inline constexpr std::array<std::array<char, 2>, 15> kNarrowWidePairs = {{
    {'1', '!'}, {'2', '@'}, {'3', '#'}, {'4', '$'}, {'5', '%'}, {'6', '^'}, {'/', '&'}, {'9', '('},
    {'0', ')'}, {'\\', '_'}, {'=', '~'}, {'+', '"'}, {'[', '{'}, {']', '}'}, {'<', '>'},
}};

// The same table as a span.
std::span<const FontCode> fontCodes();

// For tables and checks worked out when compiling: whether the font has a
// row for the code, and that row (asking for a row it lacks does not compile).
constexpr bool hasFontCode(char code) {
  for (const FontCode& f : kFontCodes)
    if (f.code == code) return true;
  return false;
}
constexpr const FontCode& fontCodeRow(char code) {
  for (const FontCode& f : kFontCodes)
    if (f.code == code) return f;
  throw "the font has no such code";
}

// The code's row, or nullptr for a character the font has no glyph for.
const FontCode* fontCode(char32_t c);

// The combining code point of each mark, in the order they follow a
// letter: macron, dieresis, breathing, accent, then the rest.
struct MarkOrder {
  Mark mark;
  char32_t combining;
};
std::span<const MarkOrder> markOrder();

// The combining marks of a set of marks, in that order.
std::u32string combiningMarks(std::uint16_t set);

}  // namespace dovetta::font
