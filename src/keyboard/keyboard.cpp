// SPDX-License-Identifier: MIT
#include "keyboard/keyboard.h"

#include "picture/descriptions.h"
#include "picture/layers.h"

namespace dovetta {

// Carries pointer events to the modifier handlers. handle() lets the router choose the receiving
// element, groupOf() finds its group in the element table, and that group picks the handler, which
// redraws the picture. Negative ids have no table entry and count as the window.
Group groupOf(ElementId id) {
  return id >= 0 ? kElementTable[static_cast<std::size_t>(id)].group : Group::window;
}

void Keyboard::initialise() {
  AssignGlyphTags(picture);
  AssignFixedHints(picture);
  modifiers.HoverZone = hzNone;
  SetLetterCase(picture, false);
  SetSymbolLayer(picture, false);
}

ElementId Keyboard::handle(const PointerEvent& event) {
  const ElementId target = router.route(picture, event);
  if (target == kNowhere) return target;
  const Group group = groupOf(target);
  switch (event.type) {
    case PointerEvent::Type::move:
      // Every group but Shift and Caps goes to FormMouseMove, which ends a hover preview.
      if (group == Group::shift)
        modifiers.LabelRightShiftMouseMove(picture);
      else if (group == Group::caps)
        modifiers.LabelCapsMouseMove(picture);
      else
        modifiers.FormMouseMove(picture);
      break;
    case PointerEvent::Type::release:
      // Only the Shift and Caps elements have a release handler.
      if (group == Group::shift)
        modifiers.LabelRightShiftMouseUp(picture);
      else if (group == Group::caps)
        modifiers.LabelCapsMouseUp(picture);
      break;
    case PointerEvent::Type::press:
      break;
  }
  return target;
}

std::string_view Keyboard::statusText(std::optional<Point> pointer) const {
  if (!pointer) return {};
  // Qualified because the plain name would find this member, not the free function.
  return dovetta::statusText(picture, picture.hitTest(*pointer));
}

}  // namespace dovetta
