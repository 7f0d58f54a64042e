// SPDX-License-Identifier: MIT
#pragma once
// The picture painted into images: as a file or printer gets it, and as a
// screen does; and how far two such images lie apart.

#include <algorithm>
#include <cstdlib>

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "picture/picture.h"
#include "render/painter.h"

namespace dovetta::test {

// Into an image at this device pixel ratio: captions drawn from their fonts and outlines.
inline QImage renderImage(const Picture& picture, const PicturePainter& painter, int ratio = 1) {
  QImage image(kPictureArea.width * ratio, kPictureArea.height * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  QPainter p(&image);
  painter.paint(p, picture, QRegion(0, 0, kPictureArea.width, kPictureArea.height), QPalette());
  return image;
}

// As on a screen of this ratio, where a mark is copied from its coverage.
inline QImage renderOnScreen(const Picture& picture, const PicturePainter& painter, int ratio) {
  QPixmap pixmap(kPictureArea.width * ratio, kPictureArea.height * ratio);
  pixmap.setDevicePixelRatio(ratio);
  QPainter p(&pixmap);
  painter.paint(p, picture, QRegion(0, 0, kPictureArea.width, kPictureArea.height), QPalette());
  p.end();
  return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// The largest difference of one colour channel between two images of a size.
inline int furthest(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                       std::abs(qBlue(p) - qBlue(q))});
    }
  return most;
}

}  // namespace dovetta::test
