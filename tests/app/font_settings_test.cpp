// SPDX-License-Identifier: MIT
// The window on a desktop whose fonts draw otherwise than the defaults:
// this binary runs with antialiasing turned off in fontconfig.
#include <gtest/gtest.h>

#include <set>

#include <QTest>

#include "app/form1.h"
#include "app/picture_widget.h"
#include "app_test_support.h"
#include "picture_images.h"

namespace dovetta {
namespace {

using namespace dovetta::test;

// The window draws its text as this desktop draws text: a letter, a key
// name and a legend line are all ink or all ground, with no grey at their
// edges; and the window shows what the painter draws into an image.
TEST(FontSettings, TheWindowDrawsTextAsTheDesktopDoes) {
  clearSettings();
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QImage shown = form.pictureWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  for (const char* name : {"LabelQ", "LabelTab", "Label11"}) {
    const QRect box = toQRect(form.keyboard().picture.find(name)->bounds());
    std::set<QRgb> colours;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) colours.insert(shown.pixel(x, y));
    EXPECT_EQ(colours.size(), 2u) << name;
  }
  const QImage drawn = renderImage(form.keyboard().picture, PicturePainter(), 1);
  EXPECT_LE(furthest(drawn, shown), 2);
}

}  // namespace
}  // namespace dovetta
