// SPDX-License-Identifier: MIT
#include "modifiers/modifiers.h"

#include "picture/layers.h"

namespace dovetta {
namespace {

// Draws the Shift and Caps keys and switches the layers from two latches, FShiftOn and FCapsOn,
// and from HoverZone, the key being previewed. A move onto an unlatched key shows it as down
// without latching it; a release flips the latch. Letter case is set when exactly one of the two
// counts as on, while symbols follow Shift alone. The colours for both states stand in the Look
// tables.
struct Look {
  std::size_t element;
  enum Property { fill, background, font } property;
  Colour down;
  Colour up;
};
constexpr Look kCapsLook[] = {
    {at("ShapeCaps"), Look::fill, clGray, clSilver},
    {at("LabelCaps"), Look::background, clGray, clSilver},
    {at("LabelCaps"), Look::font, clWhite, clBlack},
};
// Both Shift keys are always drawn alike.
constexpr Look kShiftLook[] = {
    {at("ShapeRightShift"), Look::fill, clGray, clSilver},
    {at("LabelRightShift"), Look::background, clGray, clSilver},
    {at("LabelRightShift"), Look::font, clWhite, clBlack},
    {at("ShapeLeftShift"), Look::fill, clGray, clSilver},
    {at("LabelLeftShift"), Look::background, clGray, clSilver},
    {at("LabelLeftShift"), Look::font, clWhite, clBlack},
};

template <std::size_t N>
void apply(Picture& picture, const Look (&looks)[N], bool down) {
  for (const Look& l : looks) {
    const Colour c = down ? l.down : l.up;
    // Fill and background share one setter; only the font colour has its own.
    if (l.property == Look::font)
      picture.setFontColour(l.element, c);
    else
      picture.setColour(l.element, c);
  }
}

}  // namespace

void Modifiers::ShowCapsKey(Picture& picture, bool Down) { apply(picture, kCapsLook, Down); }
void Modifiers::ShowShiftKey(Picture& picture, bool Down) { apply(picture, kShiftLook, Down); }

void Modifiers::LabelRightShiftMouseMove(Picture& picture) {
  if (HoverZone == hzShift) return;
  // Takes back a Caps preview by drawing that key from its latch.
  if (HoverZone == hzCaps) ShowCapsKey(picture, FCapsOn);
  if (FShiftOn) return;  // HoverZone stays as it is
  ShowShiftKey(picture, true);
  // The preview counts Shift as on, so the case is true != FCapsOn: false when Caps is latched.
  SetLetterCase(picture, !FCapsOn);
  SetSymbolLayer(picture, true);
  HoverZone = hzShift;
}

void Modifiers::LabelRightShiftMouseUp(Picture& picture) {
  // Makes the next move over the key return at once, so a key just unlatched stays drawn up under
  // the pointer instead of being previewed again.
  HoverZone = hzShift;
  FShiftOn = !FShiftOn;
  ShowShiftKey(picture, FShiftOn);
  SetLetterCase(picture, FShiftOn != FCapsOn);
  SetSymbolLayer(picture, FShiftOn);
}

void Modifiers::LabelCapsMouseMove(Picture& picture) {
  if (HoverZone == hzCaps) return;
  if (HoverZone == hzShift) {
    ShowShiftKey(picture, FShiftOn);
    SetSymbolLayer(picture, FShiftOn);
  }
  HoverZone = hzCaps;  // before the latch is looked at, unlike the Shift handler
  if (FCapsOn) return;
  ShowCapsKey(picture, true);
  SetLetterCase(picture, !FShiftOn);
}

void Modifiers::LabelCapsMouseUp(Picture& picture) {
  HoverZone = hzCaps;
  FCapsOn = !FCapsOn;
  ShowCapsKey(picture, FCapsOn);
  SetLetterCase(picture, FCapsOn != FShiftOn);
  SetSymbolLayer(picture, FShiftOn);
}

// The symbol layer is restored only after Shift, since a Caps preview does not change it; letter
// case is restored after either.
void Modifiers::FormMouseMove(Picture& picture) {
  if (HoverZone == hzNone) return;
  if (HoverZone == hzShift) {
    ShowShiftKey(picture, FShiftOn);
    SetSymbolLayer(picture, FShiftOn);
  } else if (HoverZone == hzCaps) {
    ShowCapsKey(picture, FCapsOn);
  }
  SetLetterCase(picture, FCapsOn != FShiftOn);
  HoverZone = hzNone;
}

}  // namespace dovetta
