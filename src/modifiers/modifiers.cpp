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

void Modifiers::ShowCapsKey(bool Down) { apply(picture_, kCapsLook, Down); }
void Modifiers::ShowShiftKey(bool Down) { apply(picture_, kShiftLook, Down); }

void Modifiers::showShift(bool down) {
  if (trace) trace->push_back({DrawCall::ShowShiftKey, down});
  ShowShiftKey(down);
}
void Modifiers::showCaps(bool down) {
  if (trace) trace->push_back({DrawCall::ShowCapsKey, down});
  ShowCapsKey(down);
}
void Modifiers::letterCase(bool upper) {
  if (trace) trace->push_back({DrawCall::SetLetterCase, upper});
  SetLetterCase(picture_, upper);
}
void Modifiers::symbolLayer(bool shifted) {
  if (trace) trace->push_back({DrawCall::SetSymbolLayer, shifted});
  SetSymbolLayer(picture_, shifted);
}

void Modifiers::LabelRightShiftMouseMove() {
  if (HoverZone == hzShift) return;
  if (HoverZone == hzCaps) showCaps(FCapsOn);
  if (FShiftOn) return;  // HoverZone stays as it is
  showShift(true);
  letterCase(!FCapsOn);
  symbolLayer(true);
  HoverZone = hzShift;
}

void Modifiers::LabelRightShiftMouseUp() {
  HoverZone = hzShift;
  FShiftOn = !FShiftOn;
  showShift(FShiftOn);
  letterCase(FShiftOn != FCapsOn);
  symbolLayer(FShiftOn);
}

void Modifiers::LabelCapsMouseMove() {
  if (HoverZone == hzCaps) return;
  if (HoverZone == hzShift) {
    showShift(FShiftOn);
    symbolLayer(FShiftOn);
  }
  HoverZone = hzCaps;  // before the latch is looked at, unlike the Shift handler
  if (FCapsOn) return;
  showCaps(true);
  letterCase(!FShiftOn);
}

void Modifiers::LabelCapsMouseUp() {
  HoverZone = hzCaps;
  FCapsOn = !FCapsOn;
  showCaps(FCapsOn);
  letterCase(FCapsOn != FShiftOn);
  symbolLayer(FShiftOn);
}

void Modifiers::FormMouseMove() {
  if (HoverZone == hzNone) return;
  if (HoverZone == hzShift) {
    showShift(FShiftOn);
    symbolLayer(FShiftOn);
  } else if (HoverZone == hzCaps) {
    showCaps(FCapsOn);
  }
  letterCase(FCapsOn != FShiftOn);
  HoverZone = hzNone;
}

}  // namespace dovetta
