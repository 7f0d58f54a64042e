// SPDX-License-Identifier: MIT
// The Shift and Caps state machine, row by row of its transition table.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core_support.h"
#include "modifiers/modifiers.h"
#include "picture/layers.h"

namespace dovetta {
namespace {

enum class Event { moveShift, releaseShift, moveCaps, releaseCaps, moveOther };

// A call's argument as the table writes it, worked out from the latches
// (after the inversion in the release rows).
enum class Arg { yes, shift, caps, notShift, notCaps, shiftXorCaps };

// The drawing operations the handlers call.
enum class Op { ShowShiftKey, ShowCapsKey, SetLetterCase, SetSymbolLayer };

struct Call {
  Op op;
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

void send(Modifiers& m, Picture& p, Event e) {
  switch (e) {
    case Event::moveShift: m.LabelRightShiftMouseMove(p); break;
    case Event::releaseShift: m.LabelRightShiftMouseUp(p); break;
    case Event::moveCaps: m.LabelCapsMouseMove(p); break;
    case Event::releaseCaps: m.LabelCapsMouseUp(p); break;
    case Event::moveOther: m.FormMouseMove(p); break;
  }
}

void draw(Picture& p, Op op, bool arg) {
  switch (op) {
    case Op::ShowShiftKey: Modifiers::ShowShiftKey(p, arg); break;
    case Op::ShowCapsKey: Modifiers::ShowCapsKey(p, arg); break;
    case Op::SetLetterCase: SetLetterCase(p, arg); break;
    case Op::SetSymbolLayer: SetSymbolLayer(p, arg); break;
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

// Latches and zone of a case, over a picture as window creation leaves it.
Modifiers inState(HoverZoneKind zone, bool shift, bool caps) {
  Modifiers m;
  m.FShiftOn = shift;
  m.FCapsOn = caps;
  m.HoverZone = zone;
  return m;
}

// The looks of the two keys and the layer, each drawn the given way.
Picture drawnAs(bool shiftDown, bool capsDown, bool upper, bool shifted) {
  Picture p = test::pictureIn(upper, shifted);
  Modifiers::ShowShiftKey(p, shiftDown);
  Modifiers::ShowCapsKey(p, capsDown);
  return p;
}

// Each row's calls, applied in order, must leave the picture the handler
// leaves. Every call sets a look to one of two values, so from a start and
// from its inverse each call the row makes changes something in one of them:
// a missing, extra or wrong call, or two in the wrong order, shows.
TEST(Transitions, EveryRowOfTheTable) {
  forEveryCase([](const Row& row, HoverZoneKind zone, bool shift, bool caps) {
    const bool shiftAfter = shift != (row.event == Event::releaseShift);
    const bool capsAfter = caps != (row.event == Event::releaseCaps);
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(inverse ? "from the inverse start" : "from the start");
      Modifiers m = inState(zone, shift, caps);
      const Picture start = drawnAs(shift != inverse, caps != inverse, (shift != caps) != inverse, shift != inverse);
      Picture expected = start;
      for (const Call& c : row.calls) draw(expected, c.op, value(c.arg, shiftAfter, capsAfter));
      Picture actual = start;
      send(m, actual, row.event);

      EXPECT_EQ(test::changedElements(expected, actual), std::vector<std::size_t>{});
      for (std::size_t i = 0; i < kPictureElementCount; ++i)
        EXPECT_EQ(expected[i].hint, actual[i].hint) << expected[i].name();
      EXPECT_EQ(m.FShiftOn, shiftAfter);
      EXPECT_EQ(m.FCapsOn, capsAfter);
      EXPECT_EQ(m.HoverZone, row.after);
    }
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

// The picture that the state stands for, as the handlers would have left it.
Picture stateDrawn(HoverZoneKind zone, bool shift, bool caps) {
  const bool shiftPreview = zone == hzShift && !shift;
  const bool capsPreview = zone == hzCaps && !caps;
  return drawnAs(shift || shiftPreview, caps || capsPreview,
                 shiftPreview ? !caps : capsPreview ? !shift : shift != caps, shift || shiftPreview);
}

TEST(Transitions, EachRowRepaintsExactlyTheBoxesItChanged) {
  forEveryCase([](const Row& row, HoverZoneKind zone, bool shift, bool caps) {
    Modifiers m = inState(zone, shift, caps);
    Picture p = stateDrawn(zone, shift, caps);
    p.clearDirty();
    const Picture before = p;
    send(m, p, row.event);

    Coverage changed, repainted;
    for (std::size_t i = 0; i < kPictureElementCount; ++i) {
      if (test::drawnDiffers(before[i], p[i])) changed.add(before[i].bounds());
    }
    for (const Rect& r : p.dirty()) repainted.add(r);
    EXPECT_TRUE(repainted == changed);
    EXPECT_EQ(repainted.count == 0, changed.count == 0);
    EXPECT_LT(repainted.count, kPictureArea.width * kPictureArea.height);
  });
}

TEST(Transitions, TheModifierKeyLooks) {
  Picture p = test::pictureIn(false, false);
  Modifiers::ShowShiftKey(p, true);
  Modifiers::ShowCapsKey(p, true);
  for (const char* cap : {"ShapeLeftShift", "ShapeRightShift", "ShapeCaps"})
    EXPECT_EQ(p.find(cap)->colour, clGray) << cap;
  for (const char* label : {"LabelLeftShift", "LabelRightShift", "LabelCaps"}) {
    EXPECT_EQ(p.find(label)->colour, clGray) << label;
    EXPECT_EQ(p.find(label)->fontColour, clWhite) << label;
  }
  Modifiers::ShowShiftKey(p, false);
  Modifiers::ShowCapsKey(p, false);
  for (const char* label : {"LabelLeftShift", "LabelRightShift", "LabelCaps"}) {
    EXPECT_EQ(p.find(label)->colour, clSilver) << label;
    EXPECT_EQ(p.find(label)->fontColour, clBlack) << label << ": black, not the window-text colour";
  }
}

}  // namespace
}  // namespace dovetta
