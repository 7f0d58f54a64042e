// SPDX-License-Identifier: MIT
#include "render/text_fit.h"

#include <algorithm>
#include <vector>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace dovetta {

namespace {

// The sizes and spacings a fit may try: from the font's own pixel size (a
// font asked for in points has one only once matched) down to the
// smallest, and from 100 % spacing down to the tightest.
struct FitRange {
  int natural, smallest, tightest;
  FitRange(const QFont& font, FitLimits limits)
      : natural(font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize()),
        smallest(limits.smallestPixels > 0 ? std::clamp(limits.smallestPixels, 1, natural) : natural),
        tightest(std::clamp(limits.tightestSpacing, 1, 100)) {}
  QFont at(const QFont& font, int pixels, int spacing) const {
    QFont f = font;
    if (pixels != natural) f.setPixelSize(pixels);
    if (spacing != 100) f.setLetterSpacing(QFont::PercentageSpacing, spacing);
    return f;
  }
};

}  // namespace

QFont fittedFont(const QFont& font, const QString& text, int width, FitLimits limits) {
  const int own = QFontMetrics(font).horizontalAdvance(text);
  if (own <= width) return font;
  const FitRange range(font, limits);
  const int natural = range.natural, smallest = range.smallest, tightest = range.tightest;
  auto in = [&](int pixels, int spacing) { return range.at(font, pixels, spacing); };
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

namespace {

// The line drawn with the top-left of its line at `pad`, `pad`, at this
// many pixels to a pixel.
QImage drawnLine(const QFont& font, const QString& text, int pad, int ratio) {
  const QFontMetrics metrics(font);
  QImage image((metrics.horizontalAdvance(text) + 2 * pad) * ratio, (metrics.height() + 2 * pad) * ratio,
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.scale(ratio, ratio);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QPoint(pad, pad + metrics.ascent()), text);
  return image;
}

// The pixels with any ink, in the line's pixels.
QRect inkBounds(const QImage& image, int pad, int ratio) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(line[x]) == 0) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return QRect(QPoint(left / ratio - pad, top / ratio - pad), QPoint(right / ratio - pad, bottom / ratio - pad));
}

// The ink's bounds at twice the resolution, where hinted glyphs can reach a
// pixel further, in the line's pixels.
QRect inkAtTwice(const QFont& font, const QString& text) {
  const int pad = QFontMetrics(font).height();
  return inkBounds(drawnLine(font, text, pad, 2), pad, 2);
}

TextInk inkAtOnce(const QFont& font, const QString& text, bool countPieces) {
  // Room around the line for ink beyond the advance and the line's height.
  const int pad = QFontMetrics(font).height();
  const QImage image = drawnLine(font, text, pad, 1);
  const int width = image.width(), height = image.height();
  TextInk result;
  result.bounds = inkBounds(image, pad, 1);
  if (!countPieces) return result;
  // The pieces by a flood fill, eight neighbours to a pixel.
  std::vector<unsigned char> ink(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x) ink[static_cast<std::size_t>(y * width + x)] = qAlpha(line[x]) >= 128;
  }
  std::vector<int> stack;
  for (int start = 0; start < width * height; ++start) {
    if (ink[static_cast<std::size_t>(start)] != 1) continue;
    ++result.pieces;
    stack.push_back(start);
    ink[static_cast<std::size_t>(start)] = 2;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      const int x = at % width, y = at / width;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          unsigned char& next = ink[static_cast<std::size_t>(ny * width + nx)];
          if (next != 1) continue;
          next = 2;
          stack.push_back(ny * width + nx);
        }
    }
  }
  return result;
}

}  // namespace

TextInk textInk(const QFont& font, const QString& text, bool countPieces) {
  TextInk ink = inkAtOnce(font, text, countPieces);
  ink.bounds |= inkAtTwice(font, text);
  return ink;
}

QFont fittedInk(const QFont& font, const QString& text, QSize room, FitLimits limits, QRect* ink) {
  const FitRange range(font, limits);
  const int natural = range.natural, smallest = range.smallest, tightest = range.tightest;
  auto in = [&](int pixels, int spacing) { return range.at(font, pixels, spacing); };
  auto found = [&](int pixels, int spacing, const QRect& bounds) {
    if (ink) *ink = bounds;
    return in(pixels, spacing);
  };
  // Measured at one pixel a pixel first, and where that fits, at two.
  auto fits = [&](const QFont& f, QRect& bounds) {
    if (bounds.width() > room.width() || bounds.height() > room.height()) return false;
    bounds |= inkAtTwice(f, text);
    return bounds.width() <= room.width() && bounds.height() <= room.height();
  };
  TextInk own;
  for (int pixels = natural; pixels >= smallest; --pixels) {
    // The pieces are counted only where the letters are to close up.
    own = inkAtOnce(in(pixels, 100), text, tightest < 100);
    if (own.bounds.height() > room.height()) continue;
    if (QRect b = own.bounds; fits(in(pixels, 100), b)) return found(pixels, 100, b);
    for (int spacing = 99; spacing >= tightest; --spacing) {
      TextInk closer = inkAtOnce(in(pixels, spacing), text, true);
      // Letters that touch read as another letter: "rr" as "m".
      if (closer.pieces < own.pieces) break;
      if (fits(in(pixels, spacing), closer.bounds)) return found(pixels, spacing, closer.bounds);
    }
  }
  // The last measured: the smallest size, spaced as its own.
  return found(smallest, 100, own.bounds | inkAtTwice(in(smallest, 100), text));
}

}  // namespace dovetta
