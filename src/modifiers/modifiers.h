#pragma once
// The Shift and Caps latches and the hover preview: a small state machine
// over FShiftOn, FCapsOn and HoverZone that redraws the modifier keys and
// calls the layer operations.

#include <cstdint>
#include <vector>

#include "picture/picture.h"

namespace dovetta {

// What the picture was last drawn for.
enum HoverZoneKind : std::uint8_t {
  hzShift = 0,  // the Shift preview is showing, or Shift was just toggled
  hzCaps = 1,   // the pointer is on Caps or came straight from it, or Caps was just toggled
  hzNone = 2,   // no preview pending: the picture shows the latches
};

// One for the whole program, as there is one main window. It starts at
// hzShift; FormCreate sets hzNone before it draws the base layer.
inline HoverZoneKind HoverZone = hzShift;

// A drawing call made by the handlers, recorded when a trace is attached.
struct DrawCall {
  enum Op : std::uint8_t { ShowShiftKey, ShowCapsKey, SetLetterCase, SetSymbolLayer };
  Op op;
  bool arg;
  friend bool operator==(const DrawCall&, const DrawCall&) = default;
};

class Modifiers {
 public:
  explicit Modifiers(Picture& picture) : picture_(picture) {}

  bool FShiftOn = false;
  bool FCapsOn = false;

  void ShowCapsKey(bool Down);
  void ShowShiftKey(bool Down);

  void LabelRightShiftMouseMove();
  void LabelRightShiftMouseUp();
  void LabelCapsMouseMove();
  void LabelCapsMouseUp();
  void FormMouseMove();

  // When set, every drawing call is appended to it before it runs.
  std::vector<DrawCall>* trace = nullptr;

 private:
  void showShift(bool down);
  void showCaps(bool down);
  void letterCase(bool upper);
  void symbolLayer(bool shifted);

  Picture& picture_;
};

}  // namespace dovetta
