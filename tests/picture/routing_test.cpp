// SPDX-License-Identifier: MIT
// Which element receives a pointer event: the left button's capture.
#include <gtest/gtest.h>

#include <string>

#include "core_support.h"
#include "picture/routing.h"

namespace dovetta {
namespace {

using test::nameOf;

Picture layer(bool shifted) { return test::pictureIn(false, shifted); }

// leftButtonUp is left at its default, which counts as the left button still held, so a plain move
// does not end a capture.
PointerEvent move(Point p) { return {PointerEvent::Type::move, p, MouseButton::left}; }
PointerEvent press(Point p, MouseButton b) { return {PointerEvent::Type::press, p, b}; }
PointerEvent release(Point p, MouseButton b) { return {PointerEvent::Type::release, p, b}; }

using test::kOnCaps;
using test::kOnQ;
constexpr Point kGap = test::kInAGap;

TEST(PointerRouter, LeftPressCapturesUntilTheLeftRelease) {
  const Picture p = layer(false);
  PointerRouter r;
  EXPECT_EQ(nameOf(r.route(p, press(kOnCaps, MouseButton::left))), "LabelCaps");
  EXPECT_EQ(nameOf(r.route(p, move(kOnQ))), "LabelCaps");
  EXPECT_EQ(nameOf(r.route(p, move({-40, 500}))), "LabelCaps") << "also outside the window";
  // (1, 150) lies on the status bar, so LabelCaps can only come from the capture.
  EXPECT_EQ(nameOf(r.route(p, release({1, 150}, MouseButton::right))), "LabelCaps")
      << "other buttons' releases go to the capture too";
  // The release itself still goes to the captured element; the capture ends with it, so the move
  // below finds LabelQ at the same point.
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
  // Each event gets a router of its own, since the first would already have ended the capture the
  // second has to end.
  for (const PointerEvent& e : {up, rightPress}) {
    PointerRouter r;
    r.route(p, press(kOnQ, MouseButton::left));
    EXPECT_EQ(nameOf(r.route(p, move(kOnCaps))), "LabelQ") << "held: still captured";
    EXPECT_EQ(nameOf(r.route(p, e)), "LabelCaps");
    EXPECT_FALSE(r.captured());
  }
  PointerRouter r;
  r.route(p, press(kOnQ, MouseButton::left));
  // The move below does not say the left button is up, so it is endCapture alone that frees the
  // router.
  r.endCapture();
  EXPECT_EQ(nameOf(r.route(p, move(kOnCaps))), "LabelCaps") << "lost to a pop-up";
}

TEST(PointerRouter, TheBareWindowAndTheStatusBarCaptureToo) {
  const Picture p = layer(false);
  PointerRouter r;
  r.route(p, press(kGap, MouseButton::left));
  EXPECT_EQ(nameOf(r.route(p, move(kOnCaps))), "Form1");
  EXPECT_EQ(nameOf(r.route(p, release(kOnCaps, MouseButton::left))), "Form1");
  // The release above ended the first capture, so this press starts a new one; it lands on the
  // status bar, whose rows begin at 146.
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
    // x = 400 is past the window's right edge, and with no capture the release finds nothing.
    EXPECT_EQ(nameOf(r.route(p, release({400, 10}, b))), "nowhere");
  }
}

}  // namespace
}  // namespace dovetta
