// SPDX-License-Identifier: MIT
// The element table's values against a few rows of the layout, and the
// Picture's lookup, enumeration and marking of changed boxes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "picture/picture.h"

namespace dovetta {
namespace {

// What the painter and the handlers rely on, for every element of the table.
TEST(ElementTable, PropertiesEveryElementHolds) {
  const Picture p;
  int spionic = 0, sansSerif = 0;
  for (std::size_t i = 0; i < kPictureElementCount; ++i) {
    const Element& e = p[i];
    SCOPED_TRACE(std::string(e.name()));
    const Rect& b = e.bounds();
    EXPECT_TRUE(kPictureArea.contains(b.left, b.top) && kPictureArea.contains(b.right() - 1, b.bottom() - 1))
        << "inside the picture, above the status bar";
    if (!e.isLabel()) {
      EXPECT_TRUE(e.row->caption.empty());
      continue;
    }
    // Each label lies on a key cap created before it, which it is drawn over.
    const std::size_t cap = keyCapOf(i);
    ASSERT_NE(cap, kNoIndex);
    EXPECT_LT(cap, i);
    EXPECT_FALSE(e.row->caption.empty());
    if (e.row->fontName == table::kSPIonic) {
      ++spionic;
      EXPECT_TRUE(e.row->fontHeight == -13 || e.row->fontHeight == -21) << e.row->fontHeight;
    } else {
      ++sansSerif;
      EXPECT_EQ(e.row->fontName, table::kMSSansSerif);
      EXPECT_EQ(e.row->fontHeight, -11);
    }
  }
  EXPECT_EQ(spionic, 52);
  EXPECT_EQ(sansSerif, 13);
  // The handler groups: four Shift elements and two Caps elements, the rest the window's.
  std::set<std::string_view> shift, caps;
  for (std::size_t i = 0; i < kPictureElementCount; ++i) {
    if (p[i].row->group == Group::shift) shift.insert(p[i].name());
    if (p[i].row->group == Group::caps) caps.insert(p[i].name());
  }
  EXPECT_EQ(shift, (std::set<std::string_view>{"ShapeRightShift", "ShapeLeftShift", "LabelLeftShift", "LabelRightShift"}));
  EXPECT_EQ(caps, (std::set<std::string_view>{"ShapeCaps", "LabelCaps"}));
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
