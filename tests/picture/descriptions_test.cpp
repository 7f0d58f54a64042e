// SPDX-License-Identifier: MIT
// Key descriptions: the long part, the status text over every kind of key in
// each of the four layers, and that all visible parts of a key agree.
#include <gtest/gtest.h>

#include <string>

#include "core_support.h"

namespace dovetta {
namespace {

// Only the first bar cuts, and later bars stay in the text. In "| | Key | iota subscript" the cut
// is at index 0, so the second bar, which is the key's own character, survives in " | Key | iota
// subscript". A hint with no bar comes back whole, and one that ends at its only bar gives an
// empty text.
TEST(LongPart, TextAfterTheFirstBar) {
  struct Case { std::string_view hint, shown; };
  const Case cases[] = {
      {"| 1 Key | smooth breathing", " 1 Key | smooth breathing"},
      {"| | Key | iota subscript", " | Key | iota subscript"},
      {" * Key", " * Key"},
      {"", ""},
      {"|", ""},
      {"short|", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(longPart(c.hint), c.shown) << c.hint;
}

// The four layers as the latches give them.
struct Layer {
  // True when exactly one of Shift and Caps is latched.
  bool upper;
  // Follows the Shift latch alone; Caps has no effect on it.
  bool shifted;
};
// With both latches on, Caps cancels Shift for the letters but not for the symbols, so kBoth is
// lower case with shifted symbols.
constexpr Layer kNone{false, false}, kShift{true, true}, kCaps{true, false}, kBoth{false, true};

Picture layer(Layer l) { return test::pictureIn(l.upper, l.shifted); }

// Goes through the hit test instead of reading the cap's hint directly, so the text comes from
// whichever element is found at that point. The result of find is dereferenced unchecked, and find
// gives null for an unknown name, so capName must be in the table.
std::string statusOver(const Picture& p, std::string_view capName) {
  const Rect& b = p.find(capName)->bounds();
  // One pixel in from the corner lands on the cap of a letter key, not its label. ShapeQ starts at
  // (36, 27) and its label at (37, 29), so the probe at (37, 28) passes just above the label.
  return std::string(statusText(p, p.hitTest({b.left + 1, b.top + 1})));
}

TEST(Descriptions, StatusTextOverEachKeyInEachLayer) {
  struct Row {
    const char* cap;
    const char* none;   // no latch
    const char* shift;  // Shift latched
    const char* caps;   // Caps latched
    const char* both;
  };
  // The rows cover the different ways a text can depend on the latches. J follows letter case, so
  // qoppa shows under Shift or Caps alone and goes when both are on. The symbol keys follow Shift
  // only, so their none and caps columns match, as do shift and both. Q, V and the modifier keys
  // never change, and the last five elements show nothing.
  const Row rows[] = {
      {"ShapeQ", " Q Key", " Q Key", " Q Key", " Q Key"},
      {"ShapeJ", " J Key", " J Key | qoppa", " J Key | qoppa", " J Key"},
      {"ShapeV", " V Key | vau/digamma", " V Key | vau/digamma", " V Key | vau/digamma",
       " V Key | vau/digamma"},
      {"ShapeTilde", " ` Key | sampi", " ~ Key | circumflex | WIDE char", " ` Key | sampi",
       " ~ Key | circumflex | WIDE char"},
      {"Shape1", " 1 Key | smooth breathing + acute | narrow char",
       " ! Key | smooth breathing + acute | WIDE char",
       " 1 Key | smooth breathing + acute | narrow char",
       " ! Key | smooth breathing + acute | WIDE char"},
      {"Shape7", " 7 Key | non-breaking space", " & Key | acute | WIDE char",
       " 7 Key | non-breaking space", " & Key | acute | WIDE char"},
      {"Shape8", " 8 Key | overstrike for nomina sacra", " * Key",
       " 8 Key | overstrike for nomina sacra", " * Key"},
      {"ShapeBackSlash", " \\ Key | grave | narrow char", " | Key | iota subscript",
       " \\ Key | grave | narrow char", " | Key | iota subscript"},
      {"ShapeComma", " , Key", " < Key | macron | narrow char", " , Key",
       " < Key | macron | narrow char"},
      {"ShapePeriod", " . Key", " > Key | macron | WIDE char", " . Key",
       " > Key | macron | WIDE char"},
      {"ShapeApostrophe", " ' Key | elision mark", " \" Key | dieresis | WIDE char",
       " ' Key | elision mark", " \" Key | dieresis | WIDE char"},
      {"ShapeSlash", " / Key | acute | narrow char", " ? Key | sub-linear dot | (uncertainty)",
       " / Key | acute | narrow char", " ? Key | sub-linear dot | (uncertainty)"},
      {"ShapeLeftShift", " Click to change keyboard state", " Click to change keyboard state",
       " Click to change keyboard state", " Click to change keyboard state"},
      {"ShapeCaps", " Click to change keyboard state", " Click to change keyboard state",
       " Click to change keyboard state", " Click to change keyboard state"},
      {"ShapeTab", "", "", "", ""},
      {"ShapeBackspace", "", "", "", ""},
      {"Shape42", "", "", "", ""},
      {"Shape43", "", "", "", ""},
      {"StatusBar1", "", "", "", ""},
  };
  const Picture none = layer(kNone), shift = layer(kShift), caps = layer(kCaps), both = layer(kBoth);
  for (const Row& r : rows) {
    // The checks below print no key name, so the trace is what identifies the failing row.
    SCOPED_TRACE(r.cap);
    EXPECT_EQ(statusOver(none, r.cap), r.none);
    EXPECT_EQ(statusOver(shift, r.cap), r.shift);
    EXPECT_EQ(statusOver(caps, r.cap), r.caps);
    EXPECT_EQ(statusOver(both, r.cap), r.both);
  }
  // These two are hit results that stand for no element, so they must give an empty text and not
  // be used as an index into the picture.
  EXPECT_EQ(statusText(none, kWindow), "");
  EXPECT_EQ(statusText(none, kNowhere), "");
}

// The texts of every key whose description follows the symbol layer, as
// the status bar shows them, byte for byte: those of the mark keys are made
// from the font map, and must read as they always have.
TEST(Descriptions, EveryLayeredKeyReadsAsDesigned) {
  // Two columns are enough here because these texts depend on the symbol layer and not on letter
  // case.
  struct Row {
    const char* cap;
    const char* unshifted;
    const char* shifted;
  };
  const Row rows[] = {
      {"ShapeTilde", " ` Key | sampi", " ~ Key | circumflex | WIDE char"},
      {"Shape1", " 1 Key | smooth breathing + acute | narrow char", " ! Key | smooth breathing + acute | WIDE char"},
      {"Shape2", " 2 Key | smooth breathing + grave | narrow char", " @ Key | smooth breathing + grave | WIDE char"},
      {"Shape3", " 3 Key | rough breathing + acute | narrow char", " # Key | rough breathing + acute | WIDE char"},
      {"Shape4", " 4 Key | rough breathing + grave | narrow char", " $ Key | rough breathing + grave | WIDE char"},
      {"Shape5", " 5 Key | dieresis+acute | narrow char", " % Key | dieresis+acute | WIDE char"},
      {"Shape6", " 6 Key | dieresis+grave | narrow char", " ^ Key | dieresis+grave | WIDE char"},
      {"Shape7", " 7 Key | non-breaking space", " & Key | acute | WIDE char"},
      {"Shape8", " 8 Key | overstrike for nomina sacra", " * Key"},
      {"Shape9", " 9 Key | rough breathing | narrow char", " ( Key | rough breathing | WIDE char"},
      {"Shape0", " 0 Key | smooth breathing | narrow char", " ) Key | smooth breathing | WIDE char"},
      {"ShapeHyph", " - Key | dash", " _ Key | grave | WIDE char"},
      {"ShapeEquals", " = Key | circumflex | narrow char", " + Key | dieresis | narrow char"},
      {"ShapeOpenBracket", " [ Key | rough breathing + circumflex | narrow char",
       " { Key | rough breathing + circumflex | WIDE char"},
      {"ShapeCloseBracket", " ] Key | smooth breathing + circumflex | narrow char",
       " } Key | smooth breathing + circumflex | WIDE char"},
      {"ShapeBackSlash", " \\ Key | grave | narrow char", " | Key | iota subscript"},
      {"ShapeSemicolon", " ; Key | question mark", " : Key | colon"},
      {"ShapeApostrophe", " ' Key | elision mark", " \" Key | dieresis | WIDE char"},
      {"ShapeComma", " , Key", " < Key | macron | narrow char"},
      {"ShapePeriod", " . Key", " > Key | macron | WIDE char"},
      {"ShapeSlash", " / Key | acute | narrow char", " ? Key | sub-linear dot | (uncertainty)"},
  };
  // kBoth is used for the shifted picture because its letters are lower case, as in kNone. The two
  // pictures then differ only in the symbol layer, and letter case cannot explain a changed text.
  const Picture unshifted = layer(kNone), shifted = layer(kBoth);
  for (const Row& r : rows) {
    EXPECT_EQ(statusOver(unshifted, r.cap), r.unshifted) << r.cap;
    EXPECT_EQ(statusOver(shifted, r.cap), r.shifted) << r.cap;
  }
}

TEST(Descriptions, EveryVisiblePartOfAKeyCarriesTheSameText) {
  for (Layer l : {kNone, kShift, kCaps, kBoth}) {
    const Picture p = layer(l);
    for (std::size_t i = 0; i < kPictureElementCount; ++i) {
      // Caps are skipped because they are the side compared against, and hidden labels because the
      // pointer cannot hit them.
      if (!p[i].isLabel() || !p[i].visible) continue;
      const std::size_t key = keyCapOf(i);
      // Must stop the test here, since kNoIndex would otherwise index the picture in the next
      // check.
      ASSERT_NE(key, kNoIndex) << p[i].name();
      // Compares the whole hint, including anything before the first bar, which the status text
      // tests above never see.
      EXPECT_EQ(p[i].hint, p[key].hint)
          << p[i].name() << " on " << p[key].name() << ", upper " << l.upper << " shifted " << l.shifted;
    }
  }
}

}  // namespace
}  // namespace dovetta
