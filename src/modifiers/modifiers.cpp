#include "modifiers/modifiers.h"

#include "picture/layers.h"

namespace dovetta {
namespace {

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
    if (l.property == Look::font)
      picture.setFontColour(l.element, c);
    else
      picture.setColour(l.element, c);
  }
}

}  // namespace

void Modifiers::ShowCapsKey(Picture& picture, bool Down) { apply(picture, kCapsLook, Down); }
void Modifiers::ShowShiftKey(Picture& picture, bool Down) { apply(picture, kShiftLook, Down); }

void Modifiers::showShift(Picture& picture, bool down) {
  if (trace) trace->push_back({DrawCall::ShowShiftKey, down});
  ShowShiftKey(picture, down);
}
void Modifiers::showCaps(Picture& picture, bool down) {
  if (trace) trace->push_back({DrawCall::ShowCapsKey, down});
  ShowCapsKey(picture, down);
}
void Modifiers::letterCase(Picture& picture, bool upper) {
  if (trace) trace->push_back({DrawCall::SetLetterCase, upper});
  SetLetterCase(picture, upper);
}
void Modifiers::symbolLayer(Picture& picture, bool shifted) {
  if (trace) trace->push_back({DrawCall::SetSymbolLayer, shifted});
  SetSymbolLayer(picture, shifted);
}

void Modifiers::LabelRightShiftMouseMove(Picture& picture) {
  if (HoverZone == hzShift) return;
  if (HoverZone == hzCaps) showCaps(picture, FCapsOn);
  if (FShiftOn) return;  // HoverZone stays as it is
  showShift(picture, true);
  letterCase(picture, !FCapsOn);
  symbolLayer(picture, true);
  HoverZone = hzShift;
}

void Modifiers::LabelRightShiftMouseUp(Picture& picture) {
  HoverZone = hzShift;
  FShiftOn = !FShiftOn;
  showShift(picture, FShiftOn);
  letterCase(picture, FShiftOn != FCapsOn);
  symbolLayer(picture, FShiftOn);
}

void Modifiers::LabelCapsMouseMove(Picture& picture) {
  if (HoverZone == hzCaps) return;
  if (HoverZone == hzShift) {
    showShift(picture, FShiftOn);
    symbolLayer(picture, FShiftOn);
  }
  HoverZone = hzCaps;  // before the latch is looked at, unlike the Shift handler
  if (FCapsOn) return;
  showCaps(picture, true);
  letterCase(picture, !FShiftOn);
}

void Modifiers::LabelCapsMouseUp(Picture& picture) {
  HoverZone = hzCaps;
  FCapsOn = !FCapsOn;
  showCaps(picture, FCapsOn);
  letterCase(picture, FCapsOn != FShiftOn);
  symbolLayer(picture, FShiftOn);
}

void Modifiers::FormMouseMove(Picture& picture) {
  if (HoverZone == hzNone) return;
  if (HoverZone == hzShift) {
    showShift(picture, FShiftOn);
    symbolLayer(picture, FShiftOn);
  } else if (HoverZone == hzCaps) {
    showCaps(picture, FCapsOn);
  }
  letterCase(picture, FCapsOn != FShiftOn);
  HoverZone = hzNone;
}

}  // namespace dovetta
