// Which element lies under a point, and which receives a pointer event.
#include <gtest/gtest.h>

#include <string>

#include "picture/layers.h"
#include "picture/routing.h"

namespace dovetta {
namespace {

std::string nameOf(ElementId id) {
  if (id == kWindow) return "Form1";
  if (id == kNowhere) return "nowhere";
  return std::string(kElementTable[static_cast<std::size_t>(id)].name);
}

Picture layer(bool shifted) {
  Picture p;
  AssignGlyphTags(p);
  SetLetterCase(p, false);
  SetSymbolLayer(p, shifted);
  return p;
}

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

PointerEvent move(Point p) { return {PointerEvent::Type::move, p, MouseButton::left}; }
PointerEvent press(Point p, MouseButton b) { return {PointerEvent::Type::press, p, b}; }
PointerEvent release(Point p, MouseButton b) { return {PointerEvent::Type::release, p, b}; }

constexpr Point kOnCaps{20, 55};
constexpr Point kOnQ{45, 35};
constexpr Point kGap{54, 30};

TEST(PointerRouter, LeftPressCapturesUntilTheLeftRelease) {
  const Picture p = layer(false);
  PointerRouter r;
  EXPECT_EQ(nameOf(r.route(p, press(kOnCaps, MouseButton::left))), "LabelCaps");
  EXPECT_EQ(nameOf(r.route(p, move(kOnQ))), "LabelCaps");
  EXPECT_EQ(nameOf(r.route(p, move({-40, 500}))), "LabelCaps") << "also outside the window";
  EXPECT_EQ(nameOf(r.route(p, release({1, 150}, MouseButton::right))), "LabelCaps")
      << "other buttons' releases go to the capture too";
  EXPECT_EQ(nameOf(r.route(p, release(kOnQ, MouseButton::left))), "LabelCaps");
  EXPECT_FALSE(r.captured());
  EXPECT_EQ(nameOf(r.route(p, move(kOnQ))), "LabelQ");
}

// The left release went to a menu: the next move or press that arrives with
// the left button up finds the element under the pointer again.
TEST(PointerRouter, ACaptureWhoseReleaseWasLostEnds) {
  const Picture p = layer(false);
  PointerEvent up = move(kOnCaps);
  up.leftButtonUp = true;
  PointerEvent rightPress = press(kOnCaps, MouseButton::right);
  rightPress.leftButtonUp = true;
  for (const PointerEvent& e : {up, rightPress}) {
    PointerRouter r;
    r.route(p, press(kOnQ, MouseButton::left));
    EXPECT_EQ(nameOf(r.route(p, move(kOnCaps))), "LabelQ") << "held: still captured";
    EXPECT_EQ(nameOf(r.route(p, e)), "LabelCaps");
    EXPECT_FALSE(r.captured());
  }
  PointerRouter r;
  r.route(p, press(kOnQ, MouseButton::left));
  r.endCapture();
  EXPECT_EQ(nameOf(r.route(p, move(kOnCaps))), "LabelCaps") << "lost to a pop-up";
}

TEST(PointerRouter, TheBareWindowAndTheStatusBarCaptureToo) {
  const Picture p = layer(false);
  PointerRouter r;
  r.route(p, press(kGap, MouseButton::left));
  EXPECT_EQ(nameOf(r.route(p, move(kOnCaps))), "Form1");
  EXPECT_EQ(nameOf(r.route(p, release(kOnCaps, MouseButton::left))), "Form1");
  r.route(p, press({100, 150}, MouseButton::left));
  EXPECT_EQ(nameOf(r.route(p, release(kOnCaps, MouseButton::left))), "StatusBar1");
}

TEST(PointerRouter, RightAndMiddleButtonsDoNotCapture) {
  const Picture p = layer(false);
  for (MouseButton b : {MouseButton::right, MouseButton::middle}) {
    PointerRouter r;
    EXPECT_EQ(nameOf(r.route(p, press(kOnCaps, b))), "LabelCaps");
    EXPECT_FALSE(r.captured());
    EXPECT_EQ(nameOf(r.route(p, move(kOnQ))), "LabelQ");
    EXPECT_EQ(nameOf(r.route(p, release(kOnQ, b))), "LabelQ");
    EXPECT_EQ(nameOf(r.route(p, release({400, 10}, b))), "nowhere");
  }
}

}  // namespace
}  // namespace dovetta
