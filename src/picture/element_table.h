// SPDX-License-Identifier: MIT
#pragma once
// The main window's picture: 62 key caps and 65 labels in creation order,
// which is also painting order (first painted lowest), then the status bar.

#include <array>
#include <cstddef>
#include <string_view>

#include "picture/element.h"

namespace dovetta {

namespace table {

constexpr std::string_view kSPIonic = "SPIonic";
constexpr std::string_view kMSSansSerif = "MS Sans Serif";

// Caption, font and hint keep their empty defaults: boundsAndFonts rejects a cap with a caption,
// and the hint is filled in by letterCap or, for keys whose text follows the layer, by
// SetSymbolHints at run time.
constexpr ElementRow cap(std::string_view name, int l, int t, int w, int h, Colour c,
                          Group g = Group::window) {
  ElementRow e;
  e.name = name;
  e.kind = Kind::cap;
  e.bounds = {l, t, w, h};
  e.colour = c;
  e.group = g;
  return e;
}

// glyph and text both end here. The row keeps only views of the name, caption and font, so these
// must refer to storage that lives as long as the program, such as a string literal or kSmall. The
// font colour comes before the group here but after it in text; the two are separate scoped enums,
// so a swapped pair does not compile.
constexpr ElementRow label(std::string_view name, Rect bounds, Colour c, bool transparent,
                            std::string_view caption, std::string_view font, int height,
                            Colour fontColour, Group g) {
  ElementRow e;
  e.name = name;
  e.kind = Kind::label;
  e.bounds = bounds;
  e.colour = c;
  e.transparent = transparent;
  e.caption = caption;
  e.fontName = font;
  e.fontHeight = height;
  e.fontColour = fontColour;
  e.group = g;
  return e;
}

// A glyph label in the SPIonic font.
constexpr ElementRow glyph(std::string_view name, int l, int t, int w, int h, Colour c,
                            bool transparent, std::string_view caption, int pixels) {
  // The sign flips because a negative fontHeight means character height in pixels: 13 is stored as
  // -13. boundsAndFonts refuses a label whose height is zero or more.
  return label(name, {l, t, w, h}, c, transparent, caption, kSPIonic, -pixels,
               clWindowText, Group::window);
}

// A plain-text label in MS Sans Serif, 11-pixel characters.
constexpr ElementRow text(std::string_view name, int l, int t, int w, int h, Colour c,
                           bool transparent, std::string_view caption,
                           Group g = Group::window, Colour fontColour = clWindowText) {
  // Captions such as Tab start with a Latin letter, but AssignGlyphTags gives these labels no tag,
  // and setCaptions skips a label whose tag is 0, so the letter case does not touch them.
  return label(name, {l, t, w, h}, c, transparent, caption, kMSSansSerif, -11, fontColour, g);
}

// Letter keys follow one rule: three rows at Top 27, 46 and 65, starting at
// Left 36, 42 and 48, 19 pixels apart.
constexpr std::string_view kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr std::string_view kSmall = "abcdefghijklmnopqrstuvwxyz";

// The letter must be a capital, as kRows holds nothing else. S is at index 1 of row 1, which gives
// left 36 + 6 + 19 = 61 and top 27 + 19 = 46. A character in no row reaches the throw, and the
// table then fails to compile.
constexpr Point letterCapOrigin(char letter) {
  for (int row = 0; row < 3; ++row) {
    const auto i = kRows[row].find(letter);
    if (i != std::string_view::npos) {
      return {36 + 6 * row + 19 * static_cast<int>(i), 27 + 19 * row};
    }
  }
  throw "not a letter key";  // unreachable in a constant expression
}

// " Q Key" and so on, the designed description of every letter key but V.
struct LetterHints {
  char text[26][7] = {};
  constexpr LetterHints() {
    for (int i = 0; i < 26; ++i) {
      const char s[7] = {' ', static_cast<char>('A' + i), ' ', 'K', 'e', 'y', '\0'};
      for (int j = 0; j < 7; ++j) text[i][j] = s[j];
    }
  }
};
// The table's hints are views into this object, so it needs static storage; inline gives all
// source files the same one.
inline constexpr LetterHints kLetterHints{};

// Q is letter 16 counted from A = 0, so its hint is the first 6 characters of row 16, without the
// terminating zero. V gets an empty view here, and AssignFixedHints sets its text later. These
// hints hold no bar, so longPart returns them whole, leading space included.
constexpr std::string_view letterHint(char letter) {
  return letter == 'V' ? std::string_view{}
                       : std::string_view(kLetterHints.text[letter - 'A'], 6);
}

// The name is passed apart from the letter because the two need not agree: Shape23 is the cap of
// A. At 18 pixels wide and 19 apart, neighbouring caps leave a gap of one pixel.
constexpr ElementRow letterCap(std::string_view name, char letter) {
  const Point o = letterCapOrigin(letter);
  ElementRow e = cap(name, o.x, o.y, 18, 18, clSilver);
  e.hint = letterHint(letter);
  return e;
}

// Found by the layer operations as "Label" + the capital letter.
constexpr ElementRow letterLabel(std::string_view name, char letter) {
  // The label box lies inside its 18 by 18 cap: one column stays free on either side, two rows
  // above and one below, so the opaque label does not cover the cap's edge.
  const Point o = letterCapOrigin(letter);
  // The caption starts as the small letter, the unshifted state: for Q, one character at position
  // 16 of kSmall, which is q.
  ElementRow e = glyph(name, o.x + 1, o.y + 2, 16, 15, clSilver, false,
                        kSmall.substr(static_cast<std::size_t>(letter - 'A'), 1), 13);
  e.hint = letterHint(letter);
  return e;
}

constexpr ElementRow statusBar(std::string_view name, int l, int t, int w, int h) {
  ElementRow e;
  e.name = name;
  e.kind = Kind::statusBar;
  e.bounds = {l, t, w, h};
  e.colour = clBtnFace;
  return e;
}

constexpr bool T = true;   // transparent
constexpr bool O = false;  // opaque

}  // namespace table

// 62 caps and 65 labels. Loops over the picture stop here to leave out the status bar; the array
// has one row more.
inline constexpr std::size_t kPictureElementCount = 127;
inline constexpr std::size_t kStatusBar1 = 127;  // index after the last picture element

// The lambda confines using namespace table to the rows. Their order matters, since a later row is
// painted over an earlier one: Shape43 comes before Label11 and Label12, which are written on it.
// If a row is removed without lowering the count, the array is filled up with a default row at the
// end and the status bar moves off index 127, which the assertion on kStatusBar1 catches.
inline constexpr std::array<ElementRow, kPictureElementCount + 1> kElementTable = [] {
  using namespace table;
  // Label11 and Label12 must spell out the group to reach the font colour parameter that follows
  // it.
  const Group W = Group::window;
  return std::array<ElementRow, kPictureElementCount + 1>{{
  //     name                     left top  w    h   colour     transp caption  px
  cap  ("ShapeTilde",               8,   8,  18, 18, clSilver),
  glyph("LabelGraveLo",             9,  10,  16, 15, clSilver,  T,    "`",     13),
  glyph("LabelGraveUp",            11,  12,  24, 10, clSilver,  T,    "~",     21),
  cap  ("Shape9",                 179,   8,  18, 18, clYellow),
  glyph("Label9",                 180,  16,  21,  4, clSilver,  T,    "9",     21),
  cap  ("Shape0",                 198,   8,  18, 18, clYellow),
  glyph("Label0",                 199,  12,  22, 11, clSilver,  T,    "0",     21),
  cap  ("ShapeEquals",            236,   8,  18, 18, clYellow),
  glyph("LabelEquals",            242,  11,  14, 12, clSilver,  T,    "=",     21),
  cap  ("ShapeBackspace",         255,   8,  37, 18, clSilver),
  cap  ("ShapeOpenBracket",       226,  27,  18, 18, clSilver),
  glyph("LabelOpenBracket",       230,  29,  16, 15, clSilver,  T,    "[",     21),
  cap  ("ShapeCloseBracket",      245,  27,  18, 18, clSilver),
  glyph("LabelCloseBracket",      251,  29,  14, 15, clSilver,  T,    "]",     21),
  cap  ("ShapePeriod",            200,  65,  18, 18, clSilver),
  glyph("LabelPeriodLo",          201,  67,  16, 15, clSilver,  O,    ".",     13),
  glyph("LabelPeriodUp",          207,  67,  13, 15, clRed,     T,    ">",     13),
  cap  ("ShapeSlash",             219,  65,  18, 18, clSilver),
  glyph("LabelSlashLo",           220,  67,  16, 15, clYellow,  O,    "/",     13),
  glyph("LabelSlashUp",           226,  67,  10, 15, clSilver,  O,    "?",     13),
  cap  ("ShapeApostrophe",        232,  46,  18, 18, clSilver),
  glyph("LabelApostropheLo",      233,  48,  16, 15, clSilver,  O,    "'",     13),
  cap  ("ShapeBackSlash",         264,  27,  28, 18, clYellow),
  glyph("LabelBackSlash",         273,  29,  18, 15, clYellow,  O,    "\\",    21),
  glyph("LabelIotaSubscript",     276,  19,  14, 25, clSilver,  T,    "|",     21),
  cap  ("Shape3",                  65,   8,  18, 18, clYellow),
  glyph("Label3",                  66,  12,  23, 13, clSilver,  T,    "3",     21),
  cap  ("Shape1",                  27,   8,  18, 18, clYellow),
  glyph("Label1",                  30,  12,  21, 12, clSilver,  T,    "1",     21),
  cap  ("Shape7",                 141,   8,  18, 18, clSilver),
  text ("Label7Lo",               142,  10,  16, 15, clSilver,  T,    "HB"),
  glyph("Label7Up",               142,  10,  16, 15, clSilver,  T,    "/",     13),
  cap  ("Shape43",                  7, 108, 285, 36, clBlack),
  letterCap  ("ShapeQ", 'Q'),
  letterLabel("LabelQ", 'Q'),
  cap  ("Shape2",                  46,   8,  18, 18, clYellow),
  cap  ("Shape4",                  84,   8,  18, 18, clYellow),
  cap  ("Shape5",                 103,   8,  18, 18, clYellow),
  cap  ("Shape6",                 122,   8,  18, 18, clYellow),
  cap  ("Shape8",                 160,   8,  18, 18, clSilver),
  cap  ("ShapeHyph",              217,   8,  18, 18, clSilver),
  letterCap("ShapeW", 'W'), letterCap("ShapeE", 'E'), letterCap("ShapeR", 'R'),
  letterCap("ShapeT", 'T'), letterCap("ShapeY", 'Y'), letterCap("ShapeU", 'U'),
  letterCap("ShapeI", 'I'), letterCap("ShapeO", 'O'), letterCap("ShapeP", 'P'),
  cap  ("ShapeTab",                 8,  27,  27, 18, clSilver),
  letterCap("Shape23", 'A'), letterCap("Shape25", 'S'), letterCap("Shape26", 'D'),
  letterCap("Shape27", 'F'), letterCap("Shape28", 'G'), letterCap("Shape29", 'H'),
  letterCap("ShapeJ",  'J'), letterCap("Shape31", 'K'), letterCap("Shape32", 'L'),
  cap  ("ShapeSemicolon",         213,  46,  18, 18, clSilver),
  cap  ("Shape36",                251,  46,  41, 18, clSilver),
  letterLabel("LabelW", 'W'),
  cap  ("ShapeCaps",                8,  46,  33, 18, clSilver, Group::caps),
  letterCap("Shape11", 'Z'), letterCap("Shape12", 'X'), letterCap("Shape13", 'C'),
  letterCap("ShapeV",  'V'), letterCap("Shape15", 'B'), letterCap("Shape16", 'N'),
  letterCap("Shape17", 'M'),
  cap  ("ShapeComma",             181,  65,  18, 18, clSilver),
  cap  ("ShapeRightShift",        238,  65,  54, 18, clSilver, Group::shift),
  cap  ("ShapeLeftShift",           8,  65,  39, 18, clSilver, Group::shift),
  text ("LabelTab",                 9,  29,  25, 15, clSilver,  O,    "Tab"),
  text ("LabelCaps",                9,  48,  31, 15, clSilver,  O,    "Caps",  Group::caps),
  text ("LabelEnter",             252,  48,  39, 15, clSilver,  O,    "Enter"),
  cap  ("Shape21",                  8,  84,  28, 18, clSilver),
  cap  ("Shape35",                 37,  84,  22, 18, clSilver),
  cap  ("Shape37",                 60,  84,  22, 18, clSilver),
  cap  ("Shape38",                264,  84,  28, 18, clSilver),
  cap  ("Shape39",                241,  84,  22, 18, clSilver),
  cap  ("Shape40",                218,  84,  22, 18, clSilver),
  cap  ("Shape41",                195,  84,  22, 18, clSilver),
  cap  ("Shape42",                 83,  84, 111, 18, clSilver),
  text ("LabelLeftShift",           9,  67,  31, 15, clSilver,  O,    "Shift", Group::shift),
  text ("LabelRightShift",        239,  67,  52, 15, clSilver,  O,    "Shift", Group::shift),
  text ("LabelLeftCtrl",            9,  86,  26, 15, clSilver,  O,    "Ctrl"),
  text ("LabelRightCtrl",         266,  86,  25, 15, clSilver,  O,    "Ctrl"),
  text ("LabelLeftAlt",            61,  86,  20, 15, clSilver,  O,    "Alt"),
  text ("Label10",                196,  86,  20, 15, clSilver,  O,    "Alt"),
  letterLabel("LabelE", 'E'), letterLabel("LabelR", 'R'), letterLabel("LabelT", 'T'),
  letterLabel("LabelY", 'Y'), letterLabel("LabelU", 'U'), letterLabel("LabelI", 'I'),
  letterLabel("LabelO", 'O'), letterLabel("LabelA", 'A'), letterLabel("LabelS", 'S'),
  letterLabel("LabelD", 'D'), letterLabel("LabelF", 'F'), letterLabel("LabelG", 'G'),
  letterLabel("LabelH", 'H'), letterLabel("LabelJ", 'J'), letterLabel("LabelK", 'K'),
  letterLabel("LabelL", 'L'),
  glyph("LabelSemicolon",         214,  48,  16, 15, clSilver,  O,    ";",     13),
  letterLabel("LabelZ", 'Z'), letterLabel("LabelX", 'X'), letterLabel("LabelC", 'C'),
  letterLabel("LabelV", 'V'), letterLabel("LabelB", 'B'), letterLabel("LabelN", 'N'),
  letterLabel("LabelM", 'M'),
  glyph("LabelComma",             182,  67,  16, 15, clSilver,  O,    ",",     13),
  glyph("Label2",                  50,  12,  21, 10, clSilver,  T,    "2",     21),
  glyph("Label4",                  86,  12,  21, 12, clSilver,  T,    "4",     21),
  glyph("Label5",                 104,  12,  22, 10, clSilver,  T,    "5",     21),
  glyph("Label6",                 128,  12,  18, 10, clSilver,  T,    "6",     21),
  glyph("Label8",                 164,  12,  13, 12, clSilver,  O,    "8",     13),
  glyph("LabelHyph",              218,  10,  16, 15, clSilver,  O,    "-",     13),
  letterLabel("LabelP", 'P'),
  text ("Label11",                  8, 112, 284, 12, clBlack,   O,
        "Diacritical marks in yellow are for narrow characters", W, clYellow),
  text ("Label12",                  8, 126, 284, 13, clBlack,   O,
        "Diacritical marks in red are for wide characters", W, clRed),
  glyph("LabelApostropheUp",      238,  48,  11, 15, clRed,     O,    "\"",    13),
  text ("Label56",                256,  10,  35, 15, clSilver,  O,    "BkSp"),
  // Not a picture element: a window of its own docked at the bottom.
  statusBar("StatusBar1", 0, 146, 303, 19),
  }};
}();

// The picture area above the status bar, and the whole client area.
inline constexpr Rect kPictureArea{0, 0, 303, 146};
// The height is the picture's 146 rows plus the status bar's 19, so it has to change together with
// the StatusBar1 row.
inline constexpr Rect kClientArea{0, 0, 303, 165};

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded, Q to q for instance; digits and 8-bit characters are compared as
    // they are, whatever the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Index of the first element whose name matches, ignoring letter case;
// kNoIndex when none does.
inline constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);
// Scans from the front and returns the first match, on which namesUnique relies. The status bar
// row is searched too, so a result may be 127, one past the picture elements. kNoIndex is the
// largest std::size_t, far beyond the last row, so test for it before using the result as an
// index.
constexpr std::size_t indexOf(std::string_view name) {
  for (std::size_t i = 0; i < kElementTable.size(); ++i) {
    if (equalsIgnoringCase(kElementTable[i].name, name)) return i;
  }
  return kNoIndex;
}

// The key cap a label belongs to: the cap that holds the centre of its box.
// kNoIndex for a label on no cap.
constexpr std::size_t keyCapOf(std::size_t label) {
  // The centre is used because a glyph's box can reach beyond its cap. LabelIotaSubscript starts
  // at top 19, above ShapeBackSlash at 27, but its centre is 276 + 7 = 283 and 19 + 12 = 31,
  // inside the cap's columns 264-291 and rows 27-44. Halves are rounded down. The label index is
  // used as given, so it must come from a successful lookup.
  const Rect& b = kElementTable[label].bounds;
  const int cx = b.left + b.width / 2, cy = b.top + b.height / 2;
  for (std::size_t i = 0; i < kPictureElementCount; ++i)
    if (kElementTable[i].kind == Kind::cap && kElementTable[i].bounds.contains(cx, cy)) return i;
  return kNoIndex;
}

// For tables that name elements: fails to compile on a name the table lacks.
consteval std::size_t at(std::string_view name) {
  const std::size_t i = indexOf(name);
  // A consteval call is evaluated by the compiler, and reaching the throw there is an error, so a
  // misspelt name cannot put kNoIndex into a table. A difference in letter case still passes,
  // since indexOf ignores it.
  if (i == kNoIndex) throw "no element of that name";
  return i;
}

}  // namespace dovetta
