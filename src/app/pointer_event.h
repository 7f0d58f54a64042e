// SPDX-License-Identifier: MIT
#pragma once
// Qt's mouse events as the core's pointer events.

#include <optional>

#include <QPoint>

#include "picture/routing.h"

class QMouseEvent;

namespace dovetta {

// The event on a widget whose top-left corner lies at `origin` in the client
// area. Positions are floored into the table's pixels: at a fractional scale
// a position falls inside one of them, and rounding would move it to the
// next. A double click's second press is a press. Nothing for the buttons
// the core does not know.
std::optional<PointerEvent> toPointerEvent(const QMouseEvent& event, QPoint origin);

}  // namespace dovetta
