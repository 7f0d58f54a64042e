// The element table's values against a few rows of the layout, and the
// Picture's lookup, enumeration and marking of changed boxes.
#include <gtest/gtest.h>

#include "picture/picture.h"

namespace dovetta {
namespace {

TEST(ElementTable, SpotChecksAgainstTheLayout) {
  const Picture p;
  const Element* periodUp = p.find("LabelPeriodUp");
  ASSERT_NE(periodUp, nullptr);
  EXPECT_EQ(periodUp->bounds(), (Rect{207, 67, 13, 15}));
  EXPECT_EQ(periodUp->colour, clRed);
  EXPECT_TRUE(periodUp->row->transparent);
  EXPECT_EQ(periodUp->caption, ">");
  EXPECT_EQ(periodUp->row->fontName, "SPIonic");
  EXPECT_EQ(periodUp->row->fontHeight, -13);

  const Element* legend = p.find("Label12");
  EXPECT_EQ(legend->row->fontName, "MS Sans Serif");
  EXPECT_EQ(legend->row->fontHeight, -11);
  EXPECT_EQ(legend->fontColour, clRed);
  EXPECT_EQ(legend->colour, clBlack);

  EXPECT_EQ(p.find("ShapeCaps")->row->group, Group::caps);
  EXPECT_EQ(p.find("LabelLeftShift")->row->group, Group::shift);
  EXPECT_EQ(p.find("Shape42")->bounds(), (Rect{83, 84, 111, 18}));
}

// The letter keys come from a rule; check its three rows at their ends.
TEST(ElementTable, LetterKeysFollowTheirRule) {
  const Picture p;
  struct Row { const char* cap; const char* label; Rect capBox; const char* hint; };
  const Row rows[] = {
      {"ShapeQ", "LabelQ", {36, 27, 18, 18}, " Q Key"},
      {"ShapeP", "LabelP", {207, 27, 18, 18}, " P Key"},
      {"Shape23", "LabelA", {42, 46, 18, 18}, " A Key"},
      {"Shape32", "LabelL", {194, 46, 18, 18}, " L Key"},
      {"Shape11", "LabelZ", {48, 65, 18, 18}, " Z Key"},
      {"Shape17", "LabelM", {162, 65, 18, 18}, " M Key"},
      {"ShapeV", "LabelV", {105, 65, 18, 18}, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cap);
    const Element* cap = p.find(r.cap);
    const Element* label = p.find(r.label);
    EXPECT_EQ(cap->bounds(), r.capBox);
    EXPECT_EQ(cap->colour, clSilver);
    EXPECT_EQ(label->bounds(), (Rect{r.capBox.left + 1, r.capBox.top + 2, 16, 15}));
    EXPECT_FALSE(label->row->transparent);
    EXPECT_EQ(label->caption.size(), 1u);
    EXPECT_EQ(cap->hint, r.hint);
    EXPECT_EQ(label->hint, r.hint);
  }
}

TEST(ElementTable, LookupIgnoresCaseAndUnknownNamesGiveNothing) {
  const Picture p;
  EXPECT_EQ(p.find("labelq"), p.find("LabelQ"));
  EXPECT_EQ(p.find("SHAPETILDE"), &p[0]);
  EXPECT_EQ(p.find("LabelQQ"), nullptr);
  EXPECT_EQ(p.find(""), nullptr);
  EXPECT_EQ(p.find("PopupMenu1"), nullptr);  // no picture element
}

TEST(ElementTable, EnumerationRunsInCreationOrderThenStatusBar) {
  const Picture p;
  ASSERT_EQ(p.count(), 128u);
  EXPECT_EQ(p[0].name(), "ShapeTilde");
  EXPECT_EQ(p[34].name(), "LabelQ");  // 35th created
  EXPECT_EQ(p[62].name(), "LabelW");
  EXPECT_EQ(p[126].name(), "Label56");
  EXPECT_EQ(p[127].name(), "StatusBar1");
  EXPECT_EQ(p[127].kind(), Kind::statusBar);
}

TEST(Picture, DrawnWritesMarkTheBoxOnlyWhenTheValueChanges) {
  Picture p;
  const std::size_t q = indexOf("LabelQ");
  const Rect box = p[q].bounds();

  p.setCaption(q, "q");  // already so
  p.setColour(q, clSilver);
  p.setVisible(q, true);
  p.setFontColour(q, clWindowText);
  EXPECT_TRUE(p.dirty().empty());

  p.setTag(q, 0x5171);
  p.setHint(q, "| something");
  EXPECT_TRUE(p.dirty().empty()) << "Tag and Hint are not drawn";

  p.setCaption(q, "Q");
  p.setColour(q, clRed);
  p.setFontColour(q, clWhite);
  p.setVisible(q, false);
  EXPECT_EQ(p.dirty(), (std::vector<Rect>(4, box)));
  p.clearDirty();
  EXPECT_TRUE(p.dirty().empty());
}

}  // namespace
}  // namespace dovetta
