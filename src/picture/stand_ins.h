#pragma once
// What the SPIonic font draws for each character code the picture can show,
// as Unicode text, for painting when the font is not installed. Marks stand
// on a dotted circle (U+25CC) so that they are seen on their own. Narrow and
// wide forms of a mark are the same Unicode mark; the cap colour tells them
// apart.

#include <optional>
#include <string_view>

namespace dovetta {

struct StandIn {
  char code;              // the SPIonic character code
  std::string_view text;  // UTF-8
  bool mark;              // a diacritic shown on a dotted circle
};

// The stand-in for a code, or nothing for a code the picture never shows.
std::optional<StandIn> standInFor(char code);

}  // namespace dovetta
