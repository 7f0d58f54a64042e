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
#include "render/glyph_outlines.h"
#include "render/text_fit.h"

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

// How many separate pieces the pixels of one colour in the box fall into,
// eight neighbours to a pixel.
int piecesOf(const QImage& image, const QRect& box, QRgb colour) {
  QImage mask(box.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < box.height(); ++y)
    for (int x = 0; x < box.width(); ++x)
      mask.scanLine(y)[x] = image.pixel(box.left() + x, box.top() + y) == colour ? 1 : 0;
  int pieces = 0;
  std::vector<QPoint> stack;
  for (int y = 0; y < box.height(); ++y)
    for (int x = 0; x < box.width(); ++x) {
      if (mask.scanLine(y)[x] != 1) continue;
      ++pieces;
      stack = {QPoint(x, y)};
      mask.scanLine(y)[x] = 2;
      while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const QPoint n = p + QPoint(dx, dy);
            if (n.x() < 0 || n.y() < 0 || n.x() >= box.width() || n.y() >= box.height()) continue;
            if (mask.scanLine(n.y())[n.x()] != 1) continue;
            mask.scanLine(n.y())[n.x()] = 2;
            stack.push_back(n);
          }
      }
    }
  return pieces;
}

// Closed up without antialiasing, two letters merge ("rr" reads "m"): the
// legend's letters stand as far apart as the text's in its own font and
// spacing, each letter its own piece of ink.
TEST(FontSettings, TheLegendsLettersStayApart) {
  Keyboard k;
  k.initialise();
  const QImage image = renderImage(k.picture, PicturePainter(PicturePainter::Glyphs::standIns), 1);
  for (const char* name : {"Label11", "Label12"}) {
    const Element& e = *k.picture.find(name);
    const int own = textInk(standInFont(11), QString::fromLatin1(e.caption)).pieces;
    EXPECT_EQ(piecesOf(image, toQRect(e.bounds()), toQColor(e.fontColour, QPalette()).rgb()), own) << name;
  }
}

}  // namespace
}  // namespace dovetta
