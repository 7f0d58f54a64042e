// SPDX-License-Identifier: MIT
#include "render/text_fit.h"

#include <algorithm>

#include <QFontInfo>
#include <QFontMetrics>

namespace dovetta {

QFont fittedFont(const QFont& font, const QString& text, int width, FitLimits limits) {
  const int own = QFontMetrics(font).horizontalAdvance(text);
  if (own <= width) return font;
  // A font asked for in points has its size in pixels only once matched.
  const int natural = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  const int smallest = limits.smallestPixels > 0 ? std::clamp(limits.smallestPixels, 1, natural) : natural;
  const int tightest = std::clamp(limits.tightestSpacing, 1, 100);
  auto in = [&](int pixels, int spacing) {
    QFont f = font;
    if (pixels != natural) f.setPixelSize(pixels);
    if (spacing != 100) f.setLetterSpacing(QFont::PercentageSpacing, spacing);
    return f;
  };
  // Each size and spacing measured loads the font at that size: as few as can be.
  auto advance = [&](int pixels, int spacing) {
    if (pixels == natural && spacing == 100) return own;
    return QFontMetrics(in(pixels, spacing)).horizontalAdvance(text);
  };
  auto fitsAt = [&](int pixels) { return advance(pixels, tightest) <= width; };

  int pixels = natural;
  if (smallest < natural && !fitsAt(natural)) {
    // Advances grow nearly in step with the size, so one measure tells the
    // size to try first, and a step or two either way confirms it.
    const int wide = std::max(1, advance(natural, tightest));
    pixels = std::clamp(natural * std::max(width, 0) / wide, smallest, natural - 1);
    if (fitsAt(pixels)) {
      while (pixels + 1 < natural && fitsAt(pixels + 1)) ++pixels;
    } else {
      while (pixels > smallest && !fitsAt(pixels)) --pixels;
    }
  }
  int spacing = 100;
  while (spacing > tightest && advance(pixels, spacing) > width) --spacing;
  return in(pixels, spacing);
}

}  // namespace dovetta
