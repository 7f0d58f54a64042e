// SPDX-License-Identifier: MIT
#include "picture/routing.h"

namespace dovetta {

// Picks the receiver of a pointer event. A stale capture is dropped before the choice, but a left
// release clears it afterwards, so the pressed element still gets that release.
ElementId PointerRouter::route(const Picture& picture, const PointerEvent& event) {
  if (event.leftButtonUp && event.type != PointerEvent::Type::release) captured_.reset();
  const ElementId target = captured_ ? *captured_ : picture.hitTest(event.pos);
  if (event.button == MouseButton::left) {
    if (event.type == PointerEvent::Type::press && target != kNowhere) captured_ = target;
    if (event.type == PointerEvent::Type::release) captured_.reset();
  }
  return target;
}

}  // namespace dovetta
