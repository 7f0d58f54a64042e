// SPDX-License-Identifier: MIT
// The four glyph layers: what each operation changes, and that the two
// operations are idempotent and independent of each other.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core_support.h"

namespace dovetta {
namespace {

// Names of the elements whose drawn properties differ.
std::set<std::string> changed(const Picture& a, const Picture& b) {
  std::set<std::string> out;
  // The indices come from drawnDiffers, which looks at caption, colour, font colour and visibility
  // only, so a difference in tag or description alone does not show up here.
  for (std::size_t i : test::changedElements(a, b)) out.insert(std::string(a[i].name()));
  return out;
}

Picture baseLayer() { return test::pictureIn(false, false); }

// The name must stand in the element table: the result of find is dereferenced with no check.
const Element& el(const Picture& p, const char* name) { return *p.find(name); }

// What every tag must be: its low byte is the label's caption in the table,
// the second byte the other layer's character, of the same kind, and the
// rest zero. Letters pair with their capitals.
TEST(GlyphTags, EachTagHoldsTheCaptionAndItsOtherLayer) {
  const Picture p = baseLayer();
  int letters = 0, symbols = 0;
  for (std::size_t i = 0; i < p.count(); ++i) {
    const std::int32_t tag = p[i].tag;
    if (tag == 0) continue;
    SCOPED_TRACE(std::string(p[i].name()));
    ASSERT_TRUE(p[i].isLabel());
    // LabelHyph's 0x5F2D splits into low 0x2D, '-', and high 0x5F, '_'. The mask on the second
    // byte hides anything above it, which is why the next check looks at those bits by themselves.
    const int low = tag & 0xFF, high = (tag >> 8) & 0xFF;
    EXPECT_EQ(tag >> 16, 0);
    ASSERT_EQ(p[i].row->caption.size(), 1u);
    EXPECT_EQ(low, static_cast<unsigned char>(p[i].row->caption.front()));
    EXPECT_NE(high, 0);
    EXPECT_EQ(isLatinLetter(static_cast<char>(low)), isLatinLetter(static_cast<char>(high))) << "a label never changes kind";
    if (isLatinLetter(static_cast<char>(low))) {
      // 'a' pairs with 'A', which makes a tag of 0x4161. A capital in the low byte would fail as
      // well, since 'A' - 'a' + 'A' is 33, no letter.
      EXPECT_EQ(high, low - 'a' + 'A');
      ++letters;
    } else {
      ++symbols;
    }
  }
  EXPECT_EQ(letters, 26);
  EXPECT_EQ(symbols, 5);
  EXPECT_EQ(el(p, "LabelHyph").tag, 0x5F2D) << "one symbol, whole";
}

TEST(GlyphLayers, BasePicture) {
  const Picture p = baseLayer();
  for (char c = 'A'; c <= 'Z'; ++c) {
    const std::string name = std::string("Label") + c;
    EXPECT_EQ(el(p, name.c_str()).caption, std::string(1, static_cast<char>(c - 'A' + 'a')));
  }
  for (const char* yellow : {"Shape1", "Shape2", "Shape3", "Shape4", "Shape5", "Shape6", "Shape9",
                             "Shape0", "ShapeEquals", "ShapeOpenBracket", "ShapeCloseBracket",
                             "ShapeBackSlash", "ShapeSlash"})
    EXPECT_EQ(el(p, yellow).colour, clYellow) << yellow;
  for (const char* silver : {"ShapeTilde", "Shape7", "Shape8", "ShapeHyph", "ShapeSemicolon",
                             "ShapeApostrophe", "ShapeComma", "ShapePeriod"})
    EXPECT_EQ(el(p, silver).colour, clSilver) << silver;
  for (const char* shown : {"LabelBackSlash", "LabelGraveLo", "Label7Lo", "LabelSlashLo",
                            "LabelPeriodLo", "LabelApostropheLo"})
    EXPECT_TRUE(el(p, shown).visible) << shown;
  for (const char* hidden : {"LabelIotaSubscript", "LabelGraveUp", "Label7Up", "LabelSlashUp",
                             "LabelPeriodUp", "LabelApostropheUp"})
    EXPECT_FALSE(el(p, hidden).visible) << hidden;
}

TEST(GlyphLayers, LetterCaseChangesTheLetterCaptionsOnly) {
  const Picture base = baseLayer();
  Picture upper = baseLayer();
  SetLetterCase(upper, true);
  const std::set<std::string> changes = changed(base, upper);
  // The count and the loop work together: 26 changes, with each of the 26 letter labels among
  // them, leave room for no other element.
  EXPECT_EQ(changes.size(), 26u);
  for (char c = 'A'; c <= 'Z'; ++c) {
    const std::string name = std::string("Label") + c;
    EXPECT_TRUE(changes.count(name)) << name;
    EXPECT_EQ(el(upper, name.c_str()).caption, std::string(1, c));
  }
  SetLetterCase(upper, false);
  EXPECT_TRUE(changed(upper, base).empty());
}

TEST(GlyphLayers, SymbolLayerChangesCaptionsColoursAndPairs) {
  const Picture base = baseLayer();
  Picture shifted = baseLayer();
  SetSymbolLayer(shifted, true);
  EXPECT_EQ(el(shifted, "Label8").caption, " ");
  EXPECT_EQ(el(shifted, "LabelHyph").caption, "_");
  EXPECT_EQ(el(shifted, "LabelEquals").caption, "+");
  EXPECT_EQ(el(shifted, "LabelSemicolon").caption, ":");
  EXPECT_EQ(el(shifted, "LabelComma").caption, "<");
  EXPECT_EQ(el(shifted, "LabelA").caption, "a");
  EXPECT_EQ(el(shifted, "Shape1").colour, clRed);
  EXPECT_EQ(el(shifted, "LabelOpenBracket").colour, clRed);
  // The swap runs both ways: ShapeBackSlash was yellow in the base layer and turns silver,
  // ShapeComma was silver and turns yellow.
  EXPECT_EQ(el(shifted, "ShapeBackSlash").colour, clSilver);
  EXPECT_EQ(el(shifted, "ShapeComma").colour, clYellow);
  EXPECT_EQ(el(shifted, "LabelComma").colour, clYellow);
  // Keys the colour table leaves alone.
  EXPECT_EQ(el(shifted, "ShapeEquals").colour, clYellow);
  EXPECT_EQ(el(shifted, "ShapeHyph").colour, clSilver);
  EXPECT_EQ(el(shifted, "Shape8").colour, clSilver);
  EXPECT_EQ(el(shifted, "Label1").caption, "1") << "digit labels keep their caption";
  EXPECT_TRUE(el(shifted, "LabelIotaSubscript").visible);
  EXPECT_FALSE(el(shifted, "LabelBackSlash").visible);

  const std::set<std::string> changes = changed(base, shifted);
  // Five symbol captions change, but the set holds a name once, and one of those labels is already
  // among the 20 recoloured elements, so captions add four. The 12 are the six pairs, both halves
  // switching visibility: 36 in all.
  EXPECT_EQ(changes.size(), 20u + 4u + 12u) << "20 colours, 4 more captions, 12 pair labels";
  for (char c = 'A'; c <= 'Z'; ++c) EXPECT_FALSE(changes.count(std::string("Label") + c));

  SetSymbolLayer(shifted, false);
  EXPECT_TRUE(changed(shifted, base).empty());
}

TEST(GlyphLayers, RepeatedCallsChangeAndMarkNothing) {
  for (bool flag : {false, true}) {
    Picture p = baseLayer();
    SetLetterCase(p, flag);
    SetSymbolLayer(p, flag);
    const Picture once = p;
    // Marks left by the first round are dropped here, so whatever dirty holds at the end comes
    // from the repeated calls alone.
    p.clearDirty();
    SetLetterCase(p, flag);
    SetSymbolLayer(p, flag);
    EXPECT_TRUE(changed(p, once).empty());
    // Comparing pictures cannot show a mark set for an unchanged value, hence this separate look
    // at dirty.
    EXPECT_TRUE(p.dirty().empty());
  }
}

TEST(GlyphLayers, TheOrderOfTheTwoOperationsDoesNotMatter) {
  for (bool upper : {false, true}) {
    for (bool shifted : {false, true}) {
      Picture a = baseLayer(), b = baseLayer();
      SetLetterCase(a, upper);
      SetSymbolLayer(a, shifted);
      SetSymbolLayer(b, shifted);
      SetLetterCase(b, upper);
      // Equal pictures alone would also result if neither call did anything, so the two captions
      // below pin the state reached.
      EXPECT_TRUE(changed(a, b).empty());
      EXPECT_EQ(el(a, "LabelQ").caption, upper ? "Q" : "q");
      EXPECT_EQ(el(a, "LabelHyph").caption, shifted ? "_" : "-");
    }
  }
}

TEST(GlyphLayers, WithoutTagsOnlyColoursAndVisibilityChange) {
  Picture p;  // the table as created, no tags given
  const Picture before;
  SetLetterCase(p, true);
  SetSymbolLayer(p, true);
  // The other character is read from the tag's second byte, so with no tags the captions have
  // nothing to change to, while colours and pair visibility do not depend on tags.
  for (std::size_t i = 0; i < p.count(); ++i) EXPECT_EQ(p[i].caption, before[i].caption);
  EXPECT_EQ(el(p, "Shape1").colour, clRed);
  EXPECT_FALSE(el(p, "LabelBackSlash").visible);
}

TEST(GlyphLayers, ALabelIsClassedByItsCurrentCaption) {
  Picture p = baseLayer();
  const std::size_t label8 = indexOf("Label8");
  // Only the caption changes here; the tag keeps a space, 0x20, in its second byte. SetSymbolLayer
  // now passes the label over, while SetLetterCase takes it for a letter and puts that space in.
  p.setCaption(label8, "Q");  // now a letter label by its caption
  SetSymbolLayer(p, true);
  EXPECT_EQ(p[label8].caption, "Q");
  SetLetterCase(p, true);
  EXPECT_EQ(p[label8].caption, " ") << "the second byte of its tag";
}

}  // namespace
}  // namespace dovetta
