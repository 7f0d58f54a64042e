// SPDX-License-Identifier: MIT
// The Greek stand-ins cover exactly the SPIonic captions the picture can show.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "core_support.h"
#include "picture/stand_ins.h"

namespace dovetta {
namespace {

std::set<char> spionicCaptionsInAnyLayer() {
  std::set<char> codes;
  for (bool upper : {false, true}) {
    for (bool shifted : {false, true}) {
      const Picture p = test::pictureIn(upper, shifted);
      for (std::size_t i = 0; i < kPictureElementCount; ++i)
        if (p[i].isLabel() && p[i].row->fontName == table::kSPIonic)
          for (char c : p[i].caption) codes.insert(c);
    }
  }
  return codes;
}

TEST(StandIns, EveryCaptionOfEveryLayerHasOne) {
  const std::set<char> codes = spionicCaptionsInAnyLayer();
  EXPECT_EQ(codes.size(), 52u + 30u) << "52 letters and 30 other codes";
  for (char c : codes) EXPECT_TRUE(standInFor(c)) << "no stand-in for '" << c << "'";
}

// A combining mark at the start would need a carrier, and several in a row
// stack on one spot: each mark is one spacing character, or one combining
// mark on a no-break space.
TEST(StandIns, MarksAreSpacingForms) {
  for (char c : spionicCaptionsInAnyLayer()) {
    const auto s = standInFor(c);
    if (!s || !s->mark) continue;
    const std::u8string_view t(reinterpret_cast<const char8_t*>(s->text.data()), s->text.size());
    EXPECT_EQ(t.find(u8"\u25CC"), std::u8string_view::npos) << "dotted circle on '" << c << "'";
    const bool combiningFirst = t.size() >= 2 && t[0] == 0xCC;  // U+0300..U+033F
    EXPECT_FALSE(combiningFirst) << c;
    if (t.starts_with(u8"\u00A0")) {
      EXPECT_EQ(t.size(), 4u) << "one combining mark on the no-break space, '" << c << "'";
    } else {
      EXPECT_LE(t.size(), 3u) << "one spacing character, '" << c << "'";
    }
  }
}

// Every letter key gives one Greek letter, small for a small key and
// capital for a capital one; narrow and wide forms of a mark draw alike.
TEST(StandIns, LettersAreGreekAndNarrowAndWideMarksAlike) {
  for (char c = 'A'; c <= 'z'; ++c) {
    if (c > 'Z' && c < 'a') continue;
    const auto s = standInFor(c);
    ASSERT_TRUE(s) << c;
    EXPECT_FALSE(s->mark) << c;
    const std::u8string_view t(reinterpret_cast<const char8_t*>(s->text.data()), s->text.size());
    ASSERT_EQ(t.size(), 2u) << c << ": one character of the Greek block";
    const char32_t cp = ((t[0] & 0x1F) << 6) | (t[1] & 0x3F);
    EXPECT_GE(cp, U'\u0391') << c;
    EXPECT_LE(cp, U'\u03E1') << c;
    const bool small = c >= 'a';
    const bool greekSmall = (cp >= U'\u03B1' && cp <= U'\u03C9') || cp == U'\u03DD';
    EXPECT_EQ(greekSmall, small) << c;
  }
  const std::pair<char, char> narrowAndWide[] = {{'=', '~'}, {'+', '"'}, {'\\', '_'}, {'<', '>'}};
  for (const auto& [narrow, wide] : narrowAndWide) EXPECT_EQ(standInFor(narrow)->text, standInFor(wide)->text);
  EXPECT_EQ(standInFor('1')->text, "\u1FCE") << "smooth breathing with acute, side by side";
}

// A breathing is drawn in its parts, the breathing large and the accent
// beside it; sampi and the punctuation are drawn heavier than the letters.
TEST(StandIns, BreathingsComeInPartsAndSpecksAreHeavy) {
  struct Case { char code; std::string_view breathing, accent; bool heavy; };
  const Case cases[] = {
      {'1', "\u1FBF", "\u1FFD", false}, {'#', "\u1FFE", "\u1FFD", false}, {'4', "\u1FFE", "\u1FEF", false},
      {'[', "\u1FFE", "\u1FC0", false}, {'}', "\u1FBF", "\u1FC0", false}, {'9', "\u1FFE", "", false},
      {')', "\u1FBF", "", false},         {'5', "", "", false},                {'/', "", "", false},
      {'`', "", "", true},                 {';', "", "", true},                 {'.', "", "", true},
      {'l', "", "", false},
  };
  for (const Case& c : cases) {
    const auto s = standInFor(c.code);
    ASSERT_TRUE(s) << c.code;
    EXPECT_EQ(s->breathing, c.breathing) << c.code;
    EXPECT_EQ(s->accent, c.accent) << c.code;
    EXPECT_EQ(s->heavy, c.heavy) << c.code;
  }
}

}  // namespace
}  // namespace dovetta
