// SPDX-License-Identifier: MIT
// The latches driven by pointer events at points of the picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_support.h"
#include "keyboard/keyboard.h"

namespace dovetta {
namespace {

using namespace test;

// Feeds pointer events to a Keyboard and checks its modifier state, the captions and colours of
// its picture, and its status texts. Moving onto a latch key previews its layer, and a release
// toggles the latch, so most tests are sequences of move() and click() in which the order matters.
// The state carries over from step to step within a test, but each test starts with a freshly
// initialised keyboard.
class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    k.initialise();
    // Initialising may mark elements as changed; clearing them leaves only what the test itself
    // causes.
    k.picture.clearDirty();
  }
  void move(Point p) { k.handle({PointerEvent::Type::move, p, MouseButton::left}); }
  // Sends no move first, so a test that depends on the hover preview has to move to the point
  // itself.
  void click(Point p, MouseButton b = MouseButton::left) {
    k.handle({PointerEvent::Type::press, p, b});
    k.handle({PointerEvent::Type::release, p, b});
  }
  // The result of find() is dereferenced unchecked, so the name must be one the picture has.
  const Element& el(const char* name) const { return *k.picture.find(name); }
  std::string status(Point p) const { return std::string(k.statusText(p)); }

  Keyboard k;
};

TEST_F(KeyboardTest, PointingAtShiftPreviewsTheShiftedLayerAndMovingOnEndsIt) {
  move(kOnQ);
  EXPECT_EQ(status(kOnQ), " Q Key");
  move(kOnLeftShift);
  EXPECT_EQ(k.modifiers.HoverZone, hzShift);
  EXPECT_EQ(el("ShapeLeftShift").colour, clGray);
  EXPECT_EQ(el("ShapeRightShift").colour, clGray);
  EXPECT_EQ(el("LabelQ").caption, "Q");
  EXPECT_EQ(el("LabelHyph").caption, "_");
  EXPECT_EQ(el("Shape1").colour, clRed);
  EXPECT_EQ(status(kOnLeftShift), " Click to change keyboard state");
  move(kOnA);
  EXPECT_EQ(k.modifiers.HoverZone, hzNone);
  EXPECT_EQ(el("ShapeLeftShift").colour, clSilver);
  EXPECT_EQ(el("LabelA").caption, "a");
  EXPECT_EQ(el("LabelHyph").caption, "-");
  EXPECT_EQ(status(kOnA), " A Key");
}

TEST_F(KeyboardTest, ADoubleClickTogglesTwice) {
  move(kOnRightShift);
  click(kOnRightShift);
  click(kOnRightShift);
  EXPECT_FALSE(k.modifiers.FShiftOn);
  EXPECT_EQ(el("LabelQ").caption, "q");
  EXPECT_EQ(el("ShapeRightShift").colour, clSilver);
}

// The preview already shows the latched picture, so latching it must mark no element as changed.
// The marks left by the two moves are cleared just before the click for that reason.
TEST_F(KeyboardTest, ReleasingOverAPreviewedKeyChangesNothingVisible) {
  for (Point key : {kOnLeftShift, kOnCaps}) {
    move(kOnQ);
    move(key);
    k.picture.clearDirty();
    click(key);
    EXPECT_TRUE(k.picture.dirty().empty());
    click(key);  // release the latch again for the next round
    move(kOnQ);
  }
  EXPECT_FALSE(k.modifiers.FShiftOn);
  EXPECT_FALSE(k.modifiers.FCapsOn);
}

// Both Shift keys form one zone, so going from one to the other is not a return. Only by way of Q
// does the zone end and a new preview begin.
TEST_F(KeyboardTest, AnUnlatchedKeyPreviewsOnlyAfterThePointerLeftAndCameBack) {
  move(kOnLeftShift);
  click(kOnLeftShift);  // latched
  click(kOnLeftShift);  // released: the unlatched picture at once
  EXPECT_EQ(el("LabelQ").caption, "q");
  move(kOnRightShift);  // the other Shift key shares the zone
  EXPECT_EQ(el("LabelQ").caption, "q");
  move(kOnQ);
  EXPECT_EQ(el("LabelQ").caption, "q");
  move(kOnLeftShift);
  EXPECT_EQ(el("LabelQ").caption, "Q") << "preview after coming back";
}

// For letters the two latches cancel out, giving q, while symbols follow Shift alone, giving the
// underscore.
TEST_F(KeyboardTest, BothLatchesGiveSmallLettersShiftedSymbolsAndThreeKeysDown) {
  move(kOnCaps);
  click(kOnCaps);
  move(kOnLeftShift);
  click(kOnLeftShift);
  move(kOnQ);
  EXPECT_EQ(el("LabelQ").caption, "q");
  EXPECT_EQ(el("LabelHyph").caption, "_");
  EXPECT_TRUE(el("LabelIotaSubscript").visible);
  for (const char* key : {"ShapeCaps", "ShapeLeftShift", "ShapeRightShift"})
    EXPECT_EQ(el(key).colour, clGray) << key;
  EXPECT_EQ(status(kOnHyph), " _ Key | grave | WIDE char");
}

TEST_F(KeyboardTest, ReleasesOfAnyButtonToggle) {
  for (MouseButton b : {MouseButton::left, MouseButton::right, MouseButton::middle}) {
    click(kOnCaps, b);
    EXPECT_TRUE(k.modifiers.FCapsOn);
    click(kOnCaps, b);
    EXPECT_FALSE(k.modifiers.FCapsOn);
  }
}

// A left press binds the pointer to its element until the release, so the release counts for the
// key where the drag began.
TEST_F(KeyboardTest, ALeftDragKeepsItsElementsHandler) {
  // Started on Q, released over Shift: no preview, no toggle.
  k.handle({PointerEvent::Type::press, kOnQ, MouseButton::left});
  move(kOnLeftShift);
  k.handle({PointerEvent::Type::release, kOnLeftShift, MouseButton::left});
  EXPECT_FALSE(k.modifiers.FShiftOn);
  EXPECT_EQ(el("LabelQ").caption, "q");
  // Started on Caps, released over Q: the Caps key toggles.
  k.handle({PointerEvent::Type::press, kOnCaps, MouseButton::left});
  move(kOnQ);
  k.handle({PointerEvent::Type::release, kOnQ, MouseButton::left});
  EXPECT_TRUE(k.modifiers.FCapsOn);
}

TEST_F(KeyboardTest, TheStatusBarEndsAPreview) {
  move(kOnLeftShift);
  move(kOnStatusBar);
  EXPECT_EQ(k.modifiers.HoverZone, hzNone);
  EXPECT_EQ(el("LabelQ").caption, "q");
  EXPECT_EQ(status(kOnStatusBar), "");
}

// The text depends on the point passed in: over Q it names Q although Caps was pressed and not yet
// released.
TEST_F(KeyboardTest, TheStatusTextIgnoresCaptureAndIsEmptyOutside) {
  k.handle({PointerEvent::Type::press, kOnCaps, MouseButton::left});
  move(kOnQ);
  EXPECT_EQ(status(kOnQ), " Q Key");
  EXPECT_EQ(std::string(k.statusText(std::nullopt)), "");
  EXPECT_EQ(status({-5, 40}), "");
}

// Leaving Shift unclicked ends the preview, so the key reads as 1; once latched, the same point
// reads as an exclamation mark and wide.
TEST_F(KeyboardTest, ShiftStatusTextsFollowTheLatchNotThePreview) {
  move(kOnLeftShift);  // preview shows the shifted layer
  move(kOn1);  // straight onto the 1 key
  EXPECT_EQ(status(kOn1), " 1 Key | smooth breathing + acute | narrow char");
  move(kOnLeftShift);
  click(kOnLeftShift);
  move(kOn1);
  EXPECT_EQ(status(kOn1), " ! Key | smooth breathing + acute | WIDE char");
}

}  // namespace
}  // namespace dovetta
