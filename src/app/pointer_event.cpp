// SPDX-License-Identifier: MIT
#include "app/pointer_event.h"

#include <cmath>

#include <QMouseEvent>

namespace dovetta {
namespace {

std::optional<MouseButton> toButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return MouseButton::left;
    case Qt::RightButton: return MouseButton::right;
    case Qt::MiddleButton: return MouseButton::middle;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<PointerEvent> toPointerEvent(const QMouseEvent& event, QPoint origin) {
  PointerEvent e;
  const QPointF at = event.position();
  // The cast alone truncates towards zero: at x = -0.5 with origin 10 it would give 10, inside the
  // widget, where floor gives 9.
  e.pos = {origin.x() + static_cast<int>(std::floor(at.x())), origin.y() + static_cast<int>(std::floor(at.y()))};
  switch (event.type()) {
    case QEvent::MouseMove: e.type = PointerEvent::Type::move; break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: e.type = PointerEvent::Type::press; break;
    case QEvent::MouseButtonRelease: e.type = PointerEvent::Type::release; break;
    default: return std::nullopt;
  }
  // Qt gives a move no button, so toButton would find none and the move would be dropped.
  if (e.type != PointerEvent::Type::move) {
    const auto button = toButton(event.button());
    if (!button) return std::nullopt;
    e.button = *button;
  }
  // buttons() is the state after the event: the left button's own release already counts as up,
  // its press as down.
  e.leftButtonUp = !(event.buttons() & Qt::LeftButton);
  return e;
}

}  // namespace dovetta
