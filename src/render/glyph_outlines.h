// SPDX-License-Identifier: MIT
#pragma once
// The fonts the stand-ins are drawn in, and the outlines of their glyphs.
// The outlines the picture needs are read from the fonts once, when the
// program is built (tools/glyph_outlines.cpp), so that a start without the
// SPIonic font matches and loads no font for its marks and heavy signs;
// any other text is read from the font when asked.

#include <functional>
#include <optional>
#include <string_view>

#include <QFont>
#include <QPainterPath>

namespace dovetta {

// One size for every mark, whatever its label's own: larger than the
// captions, so that a breathing or an accent is more than a speck, yet
// small enough that the widest mark fits inside a letter-sized cap.
constexpr int kMarkPixels = 32;

// DejaVu Sans covers Greek Extended for the letters. The marks come from
// DejaVu Serif, whose breathings have the comma shapes of Greek type.
QFont standInFont(int pixels);
QFont markFont();

// A text's outline in the font, its baseline at 0, and the font's
// advance of the text and ascent, in whole pixels as QFontMetrics gives.
struct GlyphOutline {
  QPainterPath path;
  int advance = 0;
  int ascent = 0;
};

// Read from the font itself: for one character, its glyph.
GlyphOutline fontOutline(std::string_view utf8, const QFont& font);

// What the build read for the text in this font, at this pixel size, if it did.
std::optional<GlyphOutline> builtOutline(std::string_view utf8, const QFont& font);

// The built outline where there is one, else the font's.
GlyphOutline glyphOutlineOf(std::string_view utf8, const QFont& font);

// Each outline the build read, with the font and text it was read for.
void forEachBuiltOutline(const std::function<void(const QFont&, std::string_view, const GlyphOutline&)>& visit);

}  // namespace dovetta
