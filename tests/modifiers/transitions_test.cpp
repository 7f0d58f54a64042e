// The Shift and Caps state machine, row by row of its transition table.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core_support.h"
#include "modifiers/keyboard.h"
#include "picture/layers.h"

namespace dovetta {
namespace {

enum class Event { moveShift, releaseShift, moveCaps, releaseCaps, moveOther };

// A call's argument as the table writes it, worked out from the latches
// (after the inversion in the release rows).
enum class Arg { yes, shift, caps, notShift, notCaps, shiftXorCaps };

struct Call {
  DrawCall::Op op;
  Arg arg;
};

struct Row {
  int number;
  HoverZoneKind before;  // hzShift, hzCaps, hzNone
  bool anyZone;          // "any" in the zone column
  Event event;
  std::optional<bool> shiftOn;  // the condition; nullopt for "any"
  std::optional<bool> capsOn;
  std::vector<Call> calls;
  HoverZoneKind after;
};

using Op = DrawCall;
const Row kRows[] = {
    {1, hzNone, false, Event::moveShift, false, std::nullopt,
     {{Op::ShowShiftKey, Arg::yes}, {Op::SetLetterCase, Arg::notCaps}, {Op::SetSymbolLayer, Arg::yes}}, hzShift},
    {2, hzNone, false, Event::moveShift, true, std::nullopt, {}, hzNone},
    {3, hzCaps, false, Event::moveShift, false, std::nullopt,
     {{Op::ShowCapsKey, Arg::caps}, {Op::ShowShiftKey, Arg::yes}, {Op::SetLetterCase, Arg::notCaps},
      {Op::SetSymbolLayer, Arg::yes}}, hzShift},
    {4, hzCaps, false, Event::moveShift, true, std::nullopt, {{Op::ShowCapsKey, Arg::caps}}, hzCaps},
    {5, hzShift, false, Event::moveShift, std::nullopt, std::nullopt, {}, hzShift},
    {6, hzNone, true, Event::releaseShift, std::nullopt, std::nullopt,
     {{Op::ShowShiftKey, Arg::shift}, {Op::SetLetterCase, Arg::shiftXorCaps}, {Op::SetSymbolLayer, Arg::shift}},
     hzShift},
    {7, hzNone, false, Event::moveCaps, std::nullopt, false,
     {{Op::ShowCapsKey, Arg::yes}, {Op::SetLetterCase, Arg::notShift}}, hzCaps},
    {8, hzNone, false, Event::moveCaps, std::nullopt, true, {}, hzCaps},
    {9, hzShift, false, Event::moveCaps, std::nullopt, false,
     {{Op::ShowShiftKey, Arg::shift}, {Op::SetSymbolLayer, Arg::shift}, {Op::ShowCapsKey, Arg::yes},
      {Op::SetLetterCase, Arg::notShift}}, hzCaps},
    {10, hzShift, false, Event::moveCaps, std::nullopt, true,
     {{Op::ShowShiftKey, Arg::shift}, {Op::SetSymbolLayer, Arg::shift}}, hzCaps},
    {11, hzCaps, false, Event::moveCaps, std::nullopt, std::nullopt, {}, hzCaps},
    {12, hzNone, true, Event::releaseCaps, std::nullopt, std::nullopt,
     {{Op::ShowCapsKey, Arg::caps}, {Op::SetLetterCase, Arg::shiftXorCaps}, {Op::SetSymbolLayer, Arg::shift}},
     hzCaps},
    {13, hzShift, false, Event::moveOther, std::nullopt, std::nullopt,
     {{Op::ShowShiftKey, Arg::shift}, {Op::SetSymbolLayer, Arg::shift}, {Op::SetLetterCase, Arg::shiftXorCaps}},
     hzNone},
    {14, hzCaps, false, Event::moveOther, std::nullopt, std::nullopt,
     {{Op::ShowCapsKey, Arg::caps}, {Op::SetLetterCase, Arg::shiftXorCaps}}, hzNone},
    {15, hzNone, false, Event::moveOther, std::nullopt, std::nullopt, {}, hzNone},
};

bool value(Arg a, bool shift, bool caps) {
  switch (a) {
    case Arg::yes: return true;
    case Arg::shift: return shift;
    case Arg::caps: return caps;
    case Arg::notShift: return !shift;
    case Arg::notCaps: return !caps;
    case Arg::shiftXorCaps: return shift != caps;
  }
  return false;
}

void send(Keyboard& k, Event e) {
  Modifiers& m = k.modifiers;
  switch (e) {
    case Event::moveShift: m.LabelRightShiftMouseMove(k.picture); break;
    case Event::releaseShift: m.LabelRightShiftMouseUp(k.picture); break;
    case Event::moveCaps: m.LabelCapsMouseMove(k.picture); break;
    case Event::releaseCaps: m.LabelCapsMouseUp(k.picture); break;
    case Event::moveOther: m.FormMouseMove(k.picture); break;
  }
}

// Calls fn(row, zone, shift, caps) for every state that a row's conditions
// admit; "any" stands for both values.
template <typename Fn>
void forEveryCase(Fn fn) {
  for (const Row& row : kRows)
    for (HoverZoneKind zone : {hzShift, hzCaps, hzNone}) {
      if (!row.anyZone && zone != row.before) continue;
      for (bool shift : {false, true})
        for (bool caps : {false, true}) {
          if (row.shiftOn && *row.shiftOn != shift) continue;
          if (row.capsOn && *row.capsOn != caps) continue;
          SCOPED_TRACE(testing::Message() << "row " << row.number << ", zone " << int(zone)
                                          << ", shift " << shift << ", caps " << caps);
          fn(row, zone, shift, caps);
        }
    }
}

// A created keyboard with the latches and zone of a case.
Keyboard inState(HoverZoneKind zone, bool shift, bool caps) {
  Keyboard k;
  k.initialise();
  k.modifiers.FShiftOn = shift;
  k.modifiers.FCapsOn = caps;
  k.modifiers.HoverZone = zone;
  return k;
}

TEST(Transitions, EveryRowOfTheTable) {
  forEveryCase([](const Row& row, HoverZoneKind zone, bool shift, bool caps) {
    Keyboard k = inState(zone, shift, caps);
    std::vector<DrawCall> trace;
    k.modifiers.trace = &trace;
    send(k, row.event);

    const bool shiftAfter = shift != (row.event == Event::releaseShift);
    const bool capsAfter = caps != (row.event == Event::releaseCaps);
    std::vector<DrawCall> expected;
    for (const Call& c : row.calls) expected.push_back({c.op, value(c.arg, shiftAfter, capsAfter)});
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(k.modifiers.FShiftOn, shiftAfter);
    EXPECT_EQ(k.modifiers.FCapsOn, capsAfter);
    EXPECT_EQ(k.modifiers.HoverZone, row.after);
  });
}

// The pixels a set of boxes covers, for comparing regions.
struct Coverage {
  std::vector<bool> covered = std::vector<bool>(kPictureArea.width * kPictureArea.height);
  int count = 0;
  void add(const Rect& r) {
    for (int y = r.top; y < r.bottom(); ++y)
      for (int x = r.left; x < r.right(); ++x) {
        auto cell = covered[static_cast<std::size_t>(y * kPictureArea.width + x)];
        if (!cell) ++count;
        cell = true;
      }
  }
  friend bool operator==(const Coverage& a, const Coverage& b) { return a.covered == b.covered; }
};

// Draws the picture that the state stands for, as the handlers would have left it.
void drawState(Keyboard& k, HoverZoneKind zone, bool shift, bool caps) {
  const bool shiftPreview = zone == hzShift && !shift;
  const bool capsPreview = zone == hzCaps && !caps;
  Modifiers::ShowShiftKey(k.picture, shift || shiftPreview);
  Modifiers::ShowCapsKey(k.picture, caps || capsPreview);
  SetSymbolLayer(k.picture, shift || shiftPreview);
  SetLetterCase(k.picture, shiftPreview ? !caps : capsPreview ? !shift : shift != caps);
}

TEST(Transitions, EachRowRepaintsExactlyTheBoxesItChanged) {
  forEveryCase([](const Row& row, HoverZoneKind zone, bool shift, bool caps) {
    Keyboard k = inState(zone, shift, caps);
    drawState(k, zone, shift, caps);
    k.picture.clearDirty();
    const Picture before = k.picture;
    send(k, row.event);

    Coverage changed, repainted;
    for (std::size_t i = 0; i < kPictureElementCount; ++i) {
      if (test::drawnDiffers(before[i], k.picture[i])) changed.add(before[i].bounds());
    }
    for (const Rect& r : k.picture.dirty()) repainted.add(r);
    EXPECT_TRUE(repainted == changed);
    EXPECT_EQ(repainted.count == 0, changed.count == 0);
    EXPECT_LT(repainted.count, kPictureArea.width * kPictureArea.height);
  });
}

TEST(Transitions, TheModifierKeyLooks) {
  Keyboard k;
  k.initialise();
  const Picture& p = k.picture;
  Modifiers::ShowShiftKey(k.picture, true);
  Modifiers::ShowCapsKey(k.picture, true);
  for (const char* cap : {"ShapeLeftShift", "ShapeRightShift", "ShapeCaps"})
    EXPECT_EQ(p.find(cap)->colour, clGray) << cap;
  for (const char* label : {"LabelLeftShift", "LabelRightShift", "LabelCaps"}) {
    EXPECT_EQ(p.find(label)->colour, clGray) << label;
    EXPECT_EQ(p.find(label)->fontColour, clWhite) << label;
  }
  Modifiers::ShowShiftKey(k.picture, false);
  Modifiers::ShowCapsKey(k.picture, false);
  for (const char* label : {"LabelLeftShift", "LabelRightShift", "LabelCaps"}) {
    EXPECT_EQ(p.find(label)->colour, clSilver) << label;
    EXPECT_EQ(p.find(label)->fontColour, clBlack) << label << ": black, not the window-text colour";
  }
}

}  // namespace
}  // namespace dovetta
