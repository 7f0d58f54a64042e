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

void SetLetterCase(Picture& picture, bool Upper);
void SetSymbolLayer(Picture& picture, bool Shifted);

}  // namespace dovetta
