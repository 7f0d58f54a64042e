// SPDX-License-Identifier: MIT
// The caps' rings at fractional scales, as a screen of that scale gets them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include <QPainter>
#include <QPixmap>

#include "keyboard/keyboard.h"
#include "render/painter.h"

namespace dovetta {
namespace {

QImage onScreenAt(const Picture& picture, const PicturePainter& painter, qreal ratio) {
  QPixmap pixmap(static_cast<int>(std::ceil(kPictureArea.width * ratio)),
                 static_cast<int>(std::ceil(kPictureArea.height * ratio)));
  pixmap.setDevicePixelRatio(ratio);
  QPainter p(&pixmap);
  painter.paint(p, picture, QRegion(0, 0, kPictureArea.width, kPictureArea.height), QPalette());
  p.end();
  return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// How many black pixels in a row from `from`, stepping by `step`, once the
// first black one is found within a few pixels.
int blackRun(const QImage& image, QPoint from, QPoint step) {
  QPoint at = from;
  for (int i = 0; i < 4 && image.valid(at) && image.pixel(at) != qRgb(0, 0, 0); ++i) at += step;
  int run = 0;
  for (; image.valid(at) && image.pixel(at) == qRgb(0, 0, 0); at += step) ++run;
  return run;
}

// At 125, 150 and 175 % every side of every cap's ring is the same number
// of device pixels wide, left, right, top and bottom. With the stand-ins,
// whose ink keeps off the rings: the SPIonic font's own boxes cross them.
TEST(FractionalRings, EveryRingIsAsWideAsTheOthers) {
  Keyboard k;
  k.initialise();
  {
    const PicturePainter painter(PicturePainter::Glyphs::standIns);
    for (qreal ratio : {1.25, 1.5, 1.75}) {
      SCOPED_TRACE(testing::Message() << "at " << ratio);
      const QImage image = onScreenAt(k.picture, painter, ratio);
      std::map<int, int> widths;  // width, how many sides have it
      for (std::size_t i = 0; i < kPictureElementCount; ++i) {
        const Element& e = k.picture[i];
        if (e.kind() != Kind::cap || e.colour == clBlack) continue;
        const Rect& b = e.bounds();
        const int midX = static_cast<int>((b.left + b.width / 2.0) * ratio);
        const int midY = static_cast<int>((b.top + b.height / 2.0) * ratio);
        const int left = static_cast<int>(std::floor(b.left * ratio)) - 1;
        const int right = static_cast<int>(std::ceil(b.right() * ratio));
        const int top = static_cast<int>(std::floor(b.top * ratio)) - 1;
        const int bottom = static_cast<int>(std::ceil(b.bottom() * ratio));
        for (int w : {blackRun(image, {left, midY}, {1, 0}), blackRun(image, {right, midY}, {-1, 0}),
                      blackRun(image, {midX, top}, {0, 1}), blackRun(image, {midX, bottom}, {0, -1})}) {
          ++widths[w];
          EXPECT_GT(w, 0) << e.name();
          EXPECT_LE(w, 2) << e.name();
        }
      }
      EXPECT_EQ(widths.size(), 1u) << [&] {
        std::string all;
        for (auto [w, n] : widths) all += std::to_string(n) + " sides of " + std::to_string(w) + " px; ";
        return all;
      }();
    }
  }
}

}  // namespace
}  // namespace dovetta
