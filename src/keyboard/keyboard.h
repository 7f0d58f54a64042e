// SPDX-License-Identifier: MIT
#pragma once
// Everything of the main window that knows no window system: the picture,
// the latches, the pointer routing, and the status text.

#include <optional>
#include <string_view>

#include "modifiers/modifiers.h"
#include "picture/picture.h"
#include "picture/routing.h"

namespace dovetta {

class Keyboard {
 public:
  Picture picture;
  Modifiers modifiers;
  PointerRouter router;

  // The creation steps that follow the restored window position: glyph tags,
  // fixed descriptions, HoverZone = hzNone, then the base layer.
  void initialise();

  // Routes the event and runs the pointer handler of the receiver's group.
  // Returns the receiver.
  ElementId handle(const PointerEvent& event);

  // The status bar's text for the pointer's current position, capture
  // ignored; no position means the pointer is outside our windows.
  std::string_view statusText(std::optional<Point> pointer) const;
};

Group groupOf(ElementId id);

}  // namespace dovetta
