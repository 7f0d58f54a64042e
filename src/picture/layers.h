// SPDX-License-Identifier: MIT
#pragma once
// The glyph layers: letters in small or capital form, symbol keys unshifted
// or shifted. Each operation sets absolute values from its flag, so calling
// it again changes nothing, and the two own disjoint properties.

#include "picture/picture.h"

namespace dovetta {

// Gives the 31 switchable labels their glyph tags: bits 0-7 the lower or
// unshifted character, bits 8-15 the upper or shifted one.
void AssignGlyphTags(Picture& picture);

// "A" to "Z" and "a" to "z": a switchable label whose caption starts with
// one is a letter label.
constexpr bool isLatinLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The caps and labels whose colour follows the symbol layer; the others
// keep the element table's colour in both layers.
struct LayerColour {
  std::size_t element;
  Colour unshifted;
  Colour shifted;
};
inline constexpr LayerColour kLayerColours[] = {
    {at("ShapeTilde"),        clSilver, clRed},
    {at("Shape1"),            clYellow, clRed},
    {at("Shape2"),            clYellow, clRed},
    {at("Shape3"),            clYellow, clRed},
    {at("Shape4"),            clYellow, clRed},
    {at("Shape5"),            clYellow, clRed},
    {at("Shape6"),            clYellow, clRed},
    {at("Shape7"),            clSilver, clRed},
    {at("Shape9"),            clYellow, clRed},
    {at("Shape0"),            clYellow, clRed},
    {at("ShapeOpenBracket"),  clYellow, clRed},
    {at("LabelOpenBracket"),  clYellow, clRed},
    {at("ShapeCloseBracket"), clYellow, clRed},
    {at("LabelCloseBracket"), clYellow, clRed},
    {at("ShapeBackSlash"),    clYellow, clSilver},
    {at("ShapeSlash"),        clYellow, clSilver},
    {at("ShapeApostrophe"),   clSilver, clRed},
    {at("ShapeComma"),        clSilver, clYellow},
    {at("LabelComma"),        clSilver, clYellow},
    {at("ShapePeriod"),       clSilver, clRed},
};

void SetLetterCase(Picture& picture, bool Upper);
void SetSymbolLayer(Picture& picture, bool Shifted);

}  // namespace dovetta
