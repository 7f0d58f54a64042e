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

TEST(StandIns, SpotChecks) {
  struct Case { char code; const char* text; bool mark; };
  const Case cases[] = {
      {'q', "\u03B8", false},            // theta
      {'j', "\u03C2", false},            // final sigma
      {'J', "\u03D8", false},            // qoppa
      {'`', "\u03E1", false},            // sampi
      {'v', "\u03DD", false},            // digamma
      {';', "\u037E", false},            // Greek question mark
      {'1', "\u25CC\u0313\u0301", true}, // smooth breathing + acute
      {'|', "\u25CC\u0345", true},       // iota subscript
      {'<', "\u25CC\u0304", true},
      {'>', "\u25CC\u0304", true},       // wide and narrow alike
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
