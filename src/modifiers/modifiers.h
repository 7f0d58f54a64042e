// SPDX-License-Identifier: MIT
#pragma once
// The Shift and Caps latches and the hover preview: a small state machine
// over FShiftOn, FCapsOn and HoverZone that redraws the modifier keys and
// calls the layer operations.

#include <cstdint>

#include "picture/picture.h"

namespace dovetta {

// What the picture was last drawn for.
enum HoverZoneKind : std::uint8_t {
  hzShift = 0,  // the Shift preview is showing, or Shift was just toggled
  hzCaps = 1,   // the pointer is on Caps or came straight from it, or Caps was just toggled
  hzNone = 2,   // no preview pending: the picture shows the latches
};

// The state of one keyboard's modifier keys. The handlers draw into the
// picture they are given, so a copy of a keyboard keeps its own state and
// draws into its own picture.
class Modifiers {
 public:
  bool FShiftOn = false;
  bool FCapsOn = false;
  // It starts at hzShift; FormCreate sets hzNone before it draws the base layer.
  HoverZoneKind HoverZone = hzShift;

  static void ShowCapsKey(Picture& picture, bool Down);
  static void ShowShiftKey(Picture& picture, bool Down);

  void LabelRightShiftMouseMove(Picture& picture);
  void LabelRightShiftMouseUp(Picture& picture);
  void LabelCapsMouseMove(Picture& picture);
  void LabelCapsMouseUp(Picture& picture);
  void FormMouseMove(Picture& picture);
};

}  // namespace dovetta
