// SPDX-License-Identifier: MIT
#pragma once
// What the SPIonic font draws for a character code, as Unicode text, for
// painting when the font is not installed; read from the font's map. Marks
// are drawn alone in their spacing forms, or as the combining mark on a
// no-break space where Unicode has none. Narrow and wide forms of a mark
// are the same Unicode mark; the cap colour tells them apart.

#include <cstdint>
#include <optional>
#include <string_view>

#include "font/font_map.h"

namespace dovetta {

using Place = font::Place;

struct StandIn {
  char code;              // the SPIonic character code
  std::string_view text;  // UTF-8
  bool mark;              // a breathing, accent or other diacritic
  Place place = Place::middle;
  std::uint16_t marks = 0;  // of a mark: the font::Mark bits it gives
  // A breathing, alone or with an accent, in its parts (spacing forms): the
  // breathing is what tells these keys apart, so it is drawn large, with
  // the accent beside it. Empty for every other code.
  std::string_view breathing = {};
  std::string_view accent = {};
  // A sign with little ink of its own in the letters' font (sampi, the
  // punctuation), drawn heavier so that it is more than a speck.
  bool heavy = false;
};

// The stand-in for a code, or nothing for a code the font has no glyph for.
std::optional<StandIn> standInFor(char code);

}  // namespace dovetta
