// The window on a desktop whose fonts draw otherwise than the build host's:
// this binary runs with antialiasing turned off in fontconfig.
#include <gtest/gtest.h>

#include <QTest>

#include "app/form1.h"
#include "app/picture_widget.h"
#include "app_test_support.h"
#include "picture_images.h"

namespace dovetta {
namespace {

using namespace dovetta::test;

// The first paint copies the build's ink; the check that follows finds
// this desktop's text unlike it, and from then on the picture is drawn as
// the desktop draws, at each ratio.
TEST(FontSettings, ThePictureIsRedrawnAsTheDesktopDrawsText) {
  PicturePainter painter(PicturePainter::Glyphs::standIns);
  const Picture picture = test::pictureIn(false, false);
  for (int ratio : {1, 2}) {
    const QImage drawn = renderImage(picture, painter, ratio);
    EXPECT_GT(furthest(drawn, renderOnScreen(picture, painter, ratio)), 2) << "the build's ink, at " << ratio;
    ASSERT_TRUE(painter.builtInkUnchecked());
    EXPECT_TRUE(painter.checkBuiltInk(picture)) << "the picture is to be painted again, at " << ratio;
    EXPECT_LE(furthest(drawn, renderOnScreen(picture, painter, ratio)), 2) << "at " << ratio;
    EXPECT_FALSE(painter.builtInkUnchecked());
  }
}

// The window does it by itself, right after its first paint.
TEST(FontSettings, TheWindowRepaintsAfterItsFirstPaint) {
  clearSettings();
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTest::qWait(50);  // the check, and the paint it asks for
  const QImage shown = form.pictureWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage drawn = renderImage(form.keyboard().picture, PicturePainter(), 1);
  EXPECT_LE(furthest(drawn, shown), 2);
}

}  // namespace
}  // namespace dovetta
