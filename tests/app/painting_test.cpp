// SPDX-License-Identifier: MIT
// The painting code, rendered offscreen, checked pixel by pixel.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTest>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "app/form1.h"
#include "render/painter.h"
#include "app/picture_widget.h"
#include "app_test_support.h"
#include "label_ink.h"
#include "picture_images.h"
#include "picture/descriptions.h"
#include "picture/layers.h"
#include "picture/stand_ins.h"
#include "render/glyph_outlines.h"

namespace dovetta {
namespace {

using namespace dovetta::test;

QImage render(const Picture& picture, const PicturePainter& painter) {
  QImage image(kPictureArea.width, kPictureArea.height, QImage::Format_RGB32);
  QPainter p(&image);
  painter.paint(p, picture, QRegion(0, 0, image.width(), image.height()), QPalette());
  return image;
}

class Painting : public testing::Test {
 protected:
  void SetUp() override { clearSettings(); }
};

TEST_F(Painting, TheBaseLayerOnScreen) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QImage img = form.pictureWidget()->grab().toImage();
  ASSERT_EQ(img.size(), QSize(303, 146));
  auto rgb = [&](int x, int y) { return QColor(img.pixel(x, y)); };
  EXPECT_EQ(rgb(220, 66), QColor(Qt::yellow)) << "slash cap interior";
  EXPECT_EQ(rgb(9, 9), QColor(0xC0, 0xC0, 0xC0)) << "grave cap interior";
  EXPECT_EQ(rgb(219, 65), QColor(Qt::black)) << "ring, top left";
  EXPECT_EQ(rgb(236, 82), QColor(Qt::black)) << "ring, bottom right";
  EXPECT_EQ(rgb(54, 30), form.palette().color(QPalette::Button)) << "gap between caps";
  EXPECT_EQ(rgb(150, 125), QColor(Qt::black)) << "legend box";
  EXPECT_EQ(rgb(266, 28), QColor(Qt::yellow)) << "backslash cap";
}

// Inside the ring of the key cap a label lies on.
QRect capInterior(std::size_t label) {
  return toQRect(kElementTable[keyCapOf(label)].bounds).adjusted(1, 1, -1, -1);
}

// With the font, a 21-pixel line in a short box shows only the box's band of
// it, and a Greek letter lies wholly inside its box as well. A stand-in mark
// may use its whole cap, but never the ring or anything beyond.
TEST_F(Painting, ACaptionLeavesNoInkOutsideItsRoom) {
  Keyboard k;
  k.initialise();
  for (auto glyphs : {PicturePainter::Glyphs::font, PicturePainter::Glyphs::standIns}) {
    const bool standIns = glyphs == PicturePainter::Glyphs::standIns;
    const PicturePainter painter(glyphs);
    for (const char* name : {"Label9", "Label0", "LabelGraveLo", "LabelQ", "LabelBackSlash"}) {
      SCOPED_TRACE(testing::Message() << name << (standIns ? " stand-in" : " font"));
      const std::size_t i = indexOf(name);
      const bool mark = standIns && std::string_view(name) != "LabelGraveLo" && std::string_view(name) != "LabelQ";
      Picture without = k.picture;
      without.setVisible(i, false);
      const QImage shown = render(k.picture, painter);
      const QImage hidden = render(without, painter);
      const QRect room = mark ? capInterior(i) : toQRect(k.picture[i].bounds());
      int inside = 0, outside = 0;
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
          if (shown.pixel(x, y) != hidden.pixel(x, y)) ++(room.contains(x, y) ? inside : outside);
      EXPECT_EQ(outside, 0);
      // Without the font, a 4-pixel band may hold no ink of a Latin "9".
      if (standIns || std::string_view(name) != "Label9") {
        EXPECT_GT(inside, 0) << "the caption has ink";
      }
    }
  }
}

// With DejaVu's stand-ins too, a descender (ρ, ς, sampi) keeps a pixel
// clear of its cap's ring, and a key name a pixel inside its box.
TEST_F(Painting, EveryLabelsInkStaysInsideItsBox) { expectEveryLabelsInkInsideItsBox(); }

// A transparent label draws its caption and nothing else: blank, it leaves
// the same pixels as hidden. Drawn opaque, the digit row would show grey bands.
TEST_F(Painting, ABlankTransparentLabelDrawsNothing) {
  Keyboard k;
  k.initialise();
  for (auto glyphs : {PicturePainter::Glyphs::font, PicturePainter::Glyphs::standIns}) {
    const PicturePainter painter(glyphs);
    for (std::size_t i = 0; i < kPictureElementCount; ++i) {
      if (!k.picture[i].isLabel() || !k.picture[i].row->transparent) continue;
      Picture blank = k.picture, hidden = k.picture;
      blank.setCaption(i, "");
      hidden.setVisible(i, false);
      EXPECT_EQ(render(blank, painter), render(hidden, painter)) << k.picture[i].name();
    }
  }
}

// A caption wider than its box would lose both ends; the legend lines fit.
TEST_F(Painting, TheLegendLinesAreWhole) {
  Keyboard k;
  k.initialise();
  const QImage image = render(k.picture, PicturePainter());
  for (const char* name : {"Label11", "Label12"}) {
    const Rect& b = k.picture.find(name)->bounds();
    for (int y = b.top; y < b.bottom(); ++y) {
      EXPECT_EQ(QColor(image.pixel(b.left, y)), QColor(Qt::black)) << name << " left edge, row " << y;
      EXPECT_EQ(QColor(image.pixel(b.right() - 1, y)), QColor(Qt::black)) << name << " right edge, row " << y;
    }
  }
}

// Stand-ins are drawn in a font that has the glyphs, not in the fallback for SPIonic.
TEST_F(Painting, StandInsDrawGreekNotLatin) {
  Keyboard k;
  k.initialise();
  const QImage font = render(k.picture, PicturePainter(PicturePainter::Glyphs::font));
  const QImage standIns = render(k.picture, PicturePainter(PicturePainter::Glyphs::standIns));
  const Rect& q = k.picture.find("LabelQ")->bounds();
  EXPECT_NE(font.copy(q.left, q.top, q.width, q.height), standIns.copy(q.left, q.top, q.width, q.height))
      << "theta, not q";
  const Rect& tab = k.picture.find("LabelTab")->bounds();
  EXPECT_EQ(font.copy(tab.left, tab.top, tab.width, tab.height),
            standIns.copy(tab.left, tab.top, tab.width, tab.height))
      << "MS Sans Serif labels stay as they are";
}

// The stand-ins' marks and heavy signs are drawn from outlines read when
// the program was built: each text a stand-in's outline is made of is
// there, in the font and at the size it is drawn in, and each built outline
// is the font's own, point for point, with its advance and ascent.
TEST_F(Painting, StandInOutlinesComeFromTheBuild) {
  for (const font::FontCode& code : font::fontCodes()) {
    const auto s = standInFor(code.code);
    ASSERT_TRUE(s) << code.code;
    std::vector<std::pair<std::string_view, QFont>> drawnFrom;
    if (s->mark && !s->breathing.empty()) {
      drawnFrom.push_back({s->breathing, markFont()});
      if (!s->accent.empty()) drawnFrom.push_back({s->accent, markFont()});
    } else if (s->mark && s->marks == font::kIotaSubscript) {
      drawnFrom.push_back({kIotaSubscriptGlyph, markFont()});
    } else if (s->mark && s->marks != font::kDotBelow) {  // the dot below is drawn as a circle
      drawnFrom.push_back({s->text, markFont()});
    } else if (s->heavy) {
      for (int pixels : kCaptionPixels) drawnFrom.push_back({s->text, standInFont(pixels)});
    }
    for (const auto& [text, font] : drawnFrom)
      EXPECT_TRUE(builtOutline(text, font)) << "'" << code.code << "': " << text << " at " << font.pixelSize();
  }

  int built = 0;
  forEachBuiltOutline([&](const QFont& font, std::string_view text, const GlyphOutline& outline) {
    ++built;
    const GlyphOutline own = fontOutline(text, font);
    const std::string what = font.family().toStdString() + " " + std::to_string(font.pixelSize()) + " " +
                             std::string(text);
    ASSERT_EQ(outline.path.elementCount(), own.path.elementCount()) << what;
    EXPECT_EQ(outline.path.fillRule(), own.path.fillRule()) << what;
    for (int i = 0; i < own.path.elementCount(); ++i) {
      const QPainterPath::Element a = outline.path.elementAt(i), b = own.path.elementAt(i);
      EXPECT_TRUE(a.type == b.type && a.x == b.x && a.y == b.y) << what << ", point " << i;
    }
    EXPECT_EQ(outline.advance, own.advance) << what;
    EXPECT_EQ(outline.ascent, own.ascent) << what;
  });
  EXPECT_GT(built, 20);
}

// On screen a mark is filled once at the screen's resolution and then
// copied in its label's colour; every layer, drawn so by one painter at
// 100 % and then at 200 %, is the picture an image of that resolution gets
// (a mark's fill and stroke overlap, and laid over its coverage they round
// a level or two apart from laid over the cap), with the legacy font and
// with the stand-ins.
TEST_F(Painting, OnScreenThePictureIsWhatAnImageGets) {
  for (auto glyphs : {PicturePainter::Glyphs::font, PicturePainter::Glyphs::standIns}) {
    const PicturePainter painter(glyphs);
    for (int ratio : {1, 2})
      for (bool upper : {false, true})
        for (bool shifted : {false, true}) {
          const Picture picture = test::pictureIn(upper, shifted);
          EXPECT_LE(furthest(renderImage(picture, PicturePainter(glyphs), ratio), renderOnScreen(picture, painter, ratio)), 2)
              << (glyphs == PicturePainter::Glyphs::font ? "font" : "stand-ins") << " at " << ratio << ", upper "
              << upper << ", shifted " << shifted;
        }
  }
}

// Fitting the bar's font loads the font at other sizes, so it waits for the
// first paint; but the bar's first message, however early, is shown in the
// fitted font.
TEST_F(Painting, TheStatusFontIsFittedByTheFirstMessageOrAfterTheFirstPaint) {
  const QString longest = QString::fromLatin1(longestStatusText());
  const int room = statusMessageWidth(kClientArea.width);
  auto fits = [&](const TForm1& form) {
    return QFontMetrics(form.statusBar()->font()).horizontalAdvance(longest) <= room;
  };
  {
    TForm1 form;  // never shown
    const Rect& q = form.keyboard().picture.find("LabelQ")->bounds();
    mouseMove(form.pictureWidget(), QPoint(q.left + q.width / 2, q.top + q.height / 2));
    ASSERT_FALSE(form.statusText().isEmpty());
    EXPECT_TRUE(fits(form)) << "the first message";
  }
  {
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    EXPECT_TRUE(fits(form)) << "after the first paint";
  }
}

// The picture widget draws from the window's keyboard, so the keyboard
// must outlive it: a widget that went with the window's children would
// outlive the members (AddressSanitizer tells).
TEST_F(Painting, ThePictureWidgetGoesBeforeTheKeyboardItDraws) {
  auto form = std::make_unique<TForm1>();
  SetSymbolLayer(form->keyboard().picture, true);  // boxes marked, not yet repainted
  const Picture* drawn = &form->keyboard().picture;
  std::size_t marked = 0;
  QObject::connect(form->pictureWidget(), &QObject::destroyed, [&] {
    for (const Rect& r : drawn->dirty()) marked += static_cast<std::size_t>(r.width > 0);
  });
  form.reset();
  EXPECT_GT(marked, 0u);
}

// Off the screen a mark is drawn at the resolution of what it is drawn
// into: enlarged by the painter, it is no block-for-block copy of the mark
// drawn at 100 %.
TEST_F(Painting, MarksOffTheScreenAreDrawnAtTheirResolution) {
  Keyboard k;
  k.initialise();
  const PicturePainter painter(PicturePainter::Glyphs::standIns);
  const QImage small = render(k.picture, painter);
  constexpr int kScale = 4;
  QImage large(small.size() * kScale, QImage::Format_RGB32);
  {
    QPainter p(&large);
    p.scale(kScale, kScale);
    painter.paint(p, k.picture, QRegion(0, 0, small.width(), small.height()), QPalette());
  }
  const QImage blocks = small.scaled(large.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  for (const char* cap : {"Shape1", "Shape9", "Shape0", "ShapeSlash"}) {
    const Rect& b = k.picture.find(cap)->bounds();
    const QRect box(b.left * kScale, b.top * kScale, b.width * kScale, b.height * kScale);
    EXPECT_NE(large.copy(box), blocks.copy(box)) << cap;
  }
}

// Records the region of every paint event of a widget.
class PaintSpy : public QObject {
 public:
  explicit PaintSpy(QWidget* w) { w->installEventFilter(this); }
  QRegion painted;
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      painted += static_cast<QPaintEvent*>(e)->region();
      ++paints;
    }
    return false;
  }
};

TEST_F(Painting, AnEventRepaintsTheBoxesItChangedAndNothingElse) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QWidget* picture = form.pictureWidget();
  QApplication::processEvents();

  PaintSpy spy(picture);
  mouseMove(picture, kOnQ);
  mouseMove(picture, Point{kOnQ.x + 1, kOnQ.y + 1});
  QApplication::processEvents();
  EXPECT_EQ(spy.paints, 0) << "moves that change nothing draw nothing";

  const Picture before = form.keyboard().picture;
  mouseMove(picture, kOnLeftShift);  // the preview
  QApplication::processEvents();
  const Picture& after = form.keyboard().picture;
  // A stand-in mark is drawn across its whole cap, so a change to its label
  // repaints the cap's inside too.
  const bool standIns = QFontInfo(QFont(QStringLiteral("SPIonic"))).family() != QStringLiteral("SPIonic");
  QRegion changed;
  for (std::size_t i = 0; i < kPictureElementCount; ++i) {
    const Element& a = before[i];
    if (!drawnDiffers(a, after[i])) continue;
    changed += toQRect(a.bounds());
    if (!standIns || !a.isLabel() || a.row->fontName != table::kSPIonic) continue;
    const char c = a.row->caption.front();
    if (!isLatinLetter(c)) changed += capInterior(i);
  }
  EXPECT_FALSE(changed.isEmpty());
  EXPECT_EQ(spy.painted, changed);
}

}  // namespace
}  // namespace dovetta
