// The Greek stand-ins cover exactly the SPIonic captions the picture can show.
#include <gtest/gtest.h>

#include <set>

#include "picture/layers.h"
#include "picture/stand_ins.h"

namespace dovetta {
namespace {

std::set<char> spionicCaptionsInAnyLayer() {
  std::set<char> codes;
  for (bool upper : {false, true}) {
    for (bool shifted : {false, true}) {
      Picture p;
      AssignGlyphTags(p);
      SetLetterCase(p, upper);
      SetSymbolLayer(p, shifted);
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
  // And nothing the picture never shows.
  for (int c = 0; c < 128; ++c)
    if (!codes.count(static_cast<char>(c))) {
      EXPECT_FALSE(standInFor(static_cast<char>(c))) << c;
    }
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

TEST(StandIns, SpotChecks) {
  struct Case { char code; const char* text; bool mark; };
  const Case cases[] = {
      {'q', "\u03B8", false},            // theta
      {'j', "\u03C2", false},            // final sigma
      {'J', "\u03D8", false},            // qoppa
      {'`', "\u03E1", false},            // sampi
      {'v', "\u03DD", false},            // digamma
      {';', "\u037E", false},            // Greek question mark
      {'1', "\u1FCE", true},             // smooth breathing + acute, side by side
      {'|', "\u037A", true},             // iota subscript
      {'<', "\u00AF", true},
      {'>', "\u00AF", true},             // wide and narrow alike
  };
  for (const Case& c : cases) {
    const auto s = standInFor(c.code);
    ASSERT_TRUE(s) << c.code;
    EXPECT_EQ(s->text, c.text) << c.code;
    EXPECT_EQ(s->mark, c.mark) << c.code;
  }
}

}  // namespace
}  // namespace dovetta
