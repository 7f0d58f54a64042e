// SPDX-License-Identifier: MIT
// Qt's mouse events into the core's: positions floored into the table's
// pixels and moved into the client area, buttons mapped.
#include <gtest/gtest.h>

#include <QMouseEvent>

#include "app/pointer_event.h"

namespace dovetta {
namespace {

using T = PointerEvent::Type;

// Runs a table of Qt mouse events through toPointerEvent and checks what comes back field by
// field. Each row builds one QMouseEvent, converts it with the row's origin, and first compares
// whether there is a result at all. Only when both sides hold an event are its type, position,
// button and left-button state compared.
struct Case {
  const char* what;
  QEvent::Type type;
  QPointF at;
  Qt::MouseButton button;
  // The buttons still held once the event has happened, so a release leaves its own button out;
  // leftButtonUp is expected true when LeftButton is missing here.
  Qt::MouseButtons buttons;
  QPoint origin;
  // Empty when the event must be refused, as for the back button.
  std::optional<PointerEvent> expected;
};

TEST(ToPointerEvent, ConvertsPositionTypeAndButtons) {
  // Added to the floored position: (50, 5) on the bar becomes (50, 151), since 5 + 146 = 151.
  const QPoint statusBar(0, 146);
  const Case cases[] = {
      {"a move", QEvent::MouseMove, {45, 35}, Qt::NoButton, Qt::NoButton, {}, PointerEvent{T::move, {45, 35}, MouseButton::left, true}},
      {"a move with left held", QEvent::MouseMove, {45, 35}, Qt::NoButton, Qt::LeftButton, {},
       PointerEvent{T::move, {45, 35}, MouseButton::left, false}},
      {"the right half of a pixel at 200 %", QEvent::MouseMove, {53.5, 30.5}, Qt::NoButton, Qt::NoButton, {},
       PointerEvent{T::move, {53, 30}, MouseButton::left, true}},
      {"just left of the origin", QEvent::MouseMove, {-0.25, 3.75}, Qt::NoButton, Qt::NoButton, {},
       PointerEvent{T::move, {-1, 3}, MouseButton::left, true}},
      {"on the status bar", QEvent::MouseMove, {50, 5}, Qt::NoButton, Qt::NoButton, statusBar,
       PointerEvent{T::move, {50, 151}, MouseButton::left, true}},
      {"a left press", QEvent::MouseButtonPress, {20, 72}, Qt::LeftButton, Qt::LeftButton, {},
       PointerEvent{T::press, {20, 72}, MouseButton::left, false}},
      {"a right press, left up", QEvent::MouseButtonPress, {20, 72}, Qt::RightButton, Qt::RightButton, {},
       PointerEvent{T::press, {20, 72}, MouseButton::right, true}},
      {"a double click's second press", QEvent::MouseButtonDblClick, {20, 72}, Qt::LeftButton, Qt::LeftButton, {},
       PointerEvent{T::press, {20, 72}, MouseButton::left, false}},
      {"a middle release", QEvent::MouseButtonRelease, {20, 72}, Qt::MiddleButton, Qt::NoButton, {},
       PointerEvent{T::release, {20, 72}, MouseButton::middle, true}},
      {"a back button", QEvent::MouseButtonPress, {20, 72}, Qt::BackButton, Qt::BackButton, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QMouseEvent event(c.type, c.at, c.at, c.button, c.buttons, Qt::NoModifier);
    const std::optional<PointerEvent> e = toPointerEvent(event, c.origin);
    // Stops the test on a mismatch, so the dereferences of c.expected below never meet an empty
    // optional.
    ASSERT_EQ(e.has_value(), c.expected.has_value());
    if (!e) continue;
    EXPECT_EQ(e->type, c.expected->type);
    EXPECT_EQ(e->pos, c.expected->pos);
    // A Qt move carries NoButton, so the left in the move rows is only a filler and is not
    // compared.
    if (e->type != T::move) {
      EXPECT_EQ(e->button, c.expected->button);
    }
    EXPECT_EQ(e->leftButtonUp, c.expected->leftButtonUp);
  }
}

}  // namespace
}  // namespace dovetta
