// SPDX-License-Identifier: MIT
// Which element lies under a point.
#include <gtest/gtest.h>

#include <string>

#include "core_support.h"

namespace dovetta {
namespace {

using test::nameOf;

Picture layer(bool shifted) { return test::pictureIn(false, shifted); }

struct HitCase {
  Point at;
  const char* unshifted;
  const char* shifted;
};

TEST(HitTest, PointsInBothSymbolLayers) {
  const HitCase cases[] = {
      {{53, 30}, "ShapeQ", "ShapeQ"},  // right column of the ring
      {{54, 30}, "Form1", "Form1"},    // the gap between two caps
      {{55, 30}, "ShapeW", "ShapeW"},
      {{26, 15}, "Form1", "LabelGraveUp"},  // between two caps, inside a hidden label's box
      {{50, 15}, "Label2", "Label2"},       // Shape2, Label1 and Label2: the last created wins
      {{280, 30}, "LabelBackSlash", "LabelIotaSubscript"},
      {{280, 20}, "Label56", "Label56"},
      {{185, 15}, "Shape9", "Shape9"},  // Label9 covers only rows 16-19
      {{185, 16}, "Label9", "Label9"},
      {{185, 19}, "Label9", "Label9"},
      {{185, 20}, "Shape9", "Shape9"},
      {{150, 125}, "Shape43", "Shape43"},  // between the legend lines
      {{150, 118}, "Label11", "Label11"},
      {{150, 130}, "Label12", "Label12"},
      {{213, 70}, "LabelPeriodLo", "LabelPeriodUp"},
      {{0, 0}, "Form1", "Form1"},
      {{0, 145}, "Form1", "Form1"},
      {{0, 146}, "StatusBar1", "StatusBar1"},  // the status bar's rows
      {{302, 164}, "StatusBar1", "StatusBar1"},
      {{303, 10}, "nowhere", "nowhere"},
      {{10, 165}, "nowhere", "nowhere"},
      {{-1, 10}, "nowhere", "nowhere"},
  };
  const Picture base = layer(false);
  const Picture shifted = layer(true);
  for (const HitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.at.x << ", " << c.at.y << ")");
    EXPECT_EQ(nameOf(base.hitTest(c.at)), c.unshifted);
    EXPECT_EQ(nameOf(shifted.hitTest(c.at)), c.shifted);
  }
}

TEST(HitTest, ShowingAHiddenLabelAgainPutsLaterElementsBackOnTop) {
  Picture p;
  const std::size_t label1 = indexOf("Label1");
  p.setVisible(label1, false);
  EXPECT_EQ(nameOf(p.hitTest({31, 13})), "Shape1");
  p.setVisible(label1, true);
  EXPECT_EQ(nameOf(p.hitTest({31, 13})), "Label1");
  EXPECT_EQ(nameOf(p.hitTest({50, 15})), "Label2") << "Label2 was created after Label1";
}

}  // namespace
}  // namespace dovetta
