// SPDX-License-Identifier: MIT
// The window at device-pixel ratio 2 (this binary runs with QT_SCALE_FACTOR=2).
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include "app/form1.h"
#include "render/painter.h"
#include "app/picture_widget.h"
#include "app_test_support.h"

namespace dovetta {
namespace {

using namespace dovetta::test;

// Checks that the main window paints at two device pixels per table unit while its mouse handling
// stays in table units. The fixture confirms the ratio, then grabs the shown chart once into an
// image that the two pixel tests read in device coordinates. The hit test leaves that image alone
// and sends events in logical coordinates.
class HiDpi : public ShownForm {
 protected:
  void SetUp() override {
    ShownForm::SetUp();
    ASSERT_EQ(form.devicePixelRatioF(), 2.0);
    image = form.pictureWidget()->grab().toImage();
  }
  QColor at(int x, int y) const { return QColor(image.pixel(x, y)); }

  QImage image;
};

TEST_F(HiDpi, CapRingsAreTwoDevicePixelsWide) {
  ASSERT_EQ(image.size(), QSize(606, 292));
  // ShapeSlash: 219, 65, 18 x 18 in table units.
  for (int d : {0, 1}) {
    // The table's numbers doubled: the left column 219 covers 438 and 439, the last column 219 +
    // 17 = 236 covers 472 and 473, and the top row 65 covers 130 and 131.
    EXPECT_EQ(at(438 + d, 150), QColor(Qt::black)) << "left column " << d;
    EXPECT_EQ(at(472 + d, 150), QColor(Qt::black)) << "right column " << d;
    EXPECT_EQ(at(441, 130 + d), QColor(Qt::black)) << "top row " << d;
  }
  EXPECT_EQ(at(440, 132), QColor(Qt::yellow));
  EXPECT_EQ(at(471, 132), QColor(Qt::yellow));
}

TEST_F(HiDpi, GlyphsAreDrawnAtTheHigherResolution) {
  QImage single(kPictureArea.width, kPictureArea.height, QImage::Format_RGB32);
  QPainter p(&single);
  PicturePainter().paint(p, form.keyboard().picture, QRegion(0, 0, 303, 146), form.palette());
  p.end();
  // Fast scaling only repeats pixels, so a chart painted at 1x and enlarged would equal this.
  // Images of different formats never compare equal, hence the conversion.
  const QImage upscaled = single.scaled(606, 292, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                              .convertToFormat(image.format());
  const Rect& q = form.keyboard().picture.find("LabelQ")->bounds();
  const QRect box(q.left * 2, q.top * 2, q.width * 2, q.height * 2);
  EXPECT_NE(image.copy(box), upscaled.copy(box));
}

TEST_F(HiDpi, HitTestingStaysInTableUnits) {
  mouseMove(picture, QPoint(53, 30));  // ShapeQ's right column, in logical pixels
  EXPECT_EQ(form.statusText(), " Q Key");
  // The right half of that column's device pixels still belongs to it.
  QMouseEvent half(QEvent::MouseMove, QPointF(53.5, 30.5), picture->mapToGlobal(QPointF(53.5, 30.5)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  // Rounding 53.5 would give 54, one past the key's right column.
  QApplication::sendEvent(picture, &half);
  EXPECT_EQ(form.statusText(), " Q Key");
  mouseMove(picture, kInAGap);
  EXPECT_EQ(form.statusText(), "");
  mouseMove(picture, kOnLeftShift);
  EXPECT_EQ(form.keyboard().modifiers.HoverZone, hzShift);
}

}  // namespace
}  // namespace dovetta
