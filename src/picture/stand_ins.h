#pragma once
// What the SPIonic font draws for each character code the picture can show,
// as Unicode text, for painting when the font is not installed. Marks are
// their spacing forms, or the combining mark on a no-break space where
// Unicode has none. Narrow and wide forms of a mark are the same Unicode
// mark; the cap colour tells them apart.

#include <optional>
#include <string_view>

namespace dovetta {

// Where a mark is drawn on its own: most in the middle, but a mark whose
// meaning is its place on the letter keeps to it, so that the dot below is
// no raised dot and the overline no dash. The overline is a line over the
// whole width of the letter; it is drawn across the top of its cap.
enum class Place : unsigned char { middle, low, across };

struct StandIn {
  char code;              // the SPIonic character code
  std::string_view text;  // UTF-8
  bool mark;              // a breathing, accent or other diacritic
  Place place = Place::middle;
};

// The stand-in for a code, or nothing for a code the picture never shows.
std::optional<StandIn> standInFor(char code);

}  // namespace dovetta
