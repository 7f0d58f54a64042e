// SPDX-License-Identifier: MIT
#pragma once
// Which element receives a pointer event: the one under the pointer, except
// that a left-button press captures the pointer for its element (or the bare
// window) until the left button is released. A release can be lost, to a
// menu or another window that took the pointer; a move or press that comes
// with the left button up ends the capture, and so does endCapture().

#include <optional>

#include "picture/picture.h"

namespace dovetta {

enum class MouseButton { left, right, middle };

struct PointerEvent {
  enum class Type { move, press, release };
  Type type = Type::move;
  Point pos;  // client coordinates; may lie outside the window during a capture
  MouseButton button = MouseButton::left;  // press and release only
  bool leftButtonUp = false;  // known to be up as the event arrives; moves and presses only
};

class PointerRouter {
 public:
  // The receiver of the event, or kNowhere when no element of ours gets it.
  // Updates the capture.
  ElementId route(const Picture& picture, const PointerEvent& event);

  std::optional<ElementId> captured() const { return captured_; }

  // The pointer went to a pop-up or another window; its release will not come here.
  void endCapture() { captured_.reset(); }

 private:
  std::optional<ElementId> captured_;
};

}  // namespace dovetta
