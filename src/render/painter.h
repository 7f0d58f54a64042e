// SPDX-License-Identifier: MIT
#pragma once
// Draws the picture's elements into a QPainter in the table's 96-dpi units.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPainterPath>
#include <QPalette>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QStaticText>
#include <QString>

#include "font/font_map.h"
#include "picture/picture.h"
#include "picture/stand_ins.h"

class QPainter;

namespace dovetta {

// The two sizes of the SPIonic captions, in pixels (an em high): the
// letters and the small signs, and the large marks. The build reads the
// heavy signs' outlines at both (tools/glyph_outlines.cpp).
inline constexpr std::array<int, 2> kCaptionPixels = {13, 21};

// The iota subscript, drawn alone, is the small iota it is, in the marks' font.
inline constexpr std::string_view kIotaSubscriptGlyph = font::fontCodeRow('i').unicode;

QColor toQColor(Colour c, const QPalette& palette);
QRect toQRect(const Rect& r);

class PicturePainter {
 public:
  // Where the glyphs of SPIonic captions come from: the font when it is
  // installed, else Greek stand-ins in a font that covers polytonic Greek.
  enum class Glyphs { detect, font, standIns };

  explicit PicturePainter(Glyphs glyphs = Glyphs::detect);


  // Fills the region with the button-face colour, then draws every visible
  // element that meets it, in creation order, each clipped to its own box.
  // It may draw beyond a region of many boxes, within their bounds, where
  // the target already shows the picture.
  void paint(QPainter& painter, const Picture& picture, const QRegion& region,
             const QPalette& palette) const;

  const QFont& fontFor(const ElementRow& row) const;

  // Greys in place of the yellow and red, for black-and-white printers.
  void setMonochrome(bool mono) { monochrome_ = mono; }
  QColor colourOf(Colour c, const QPalette& palette) const;

  // One glyph of the font, as outlines that keep its aspect: a mark as
  // large as the box lets it, at its place there (a dot below at the box's
  // foot); a letter or a sign with an em as high as the box. For a chart.
  void drawGlyph(QPainter& painter, char code, const QRectF& box, const QColor& colour) const;
  QPainterPath glyphOutline(char code, const QRectF& box) const;

  // What the boxes the picture has marked since it was last cleared cover
  // on screen, as one region: with the stand-ins, a mark's whole cap.
  QRegion markedRegion(const Picture& picture) const;

 private:
  // A caption laid out once, and how it was last drawn on screen. A text
  // is measured and shaped, and an outline made, when it is first drawn.
  struct Laid {
    std::string caption;
    QFont font;  // with its letters closed up once measured, if it is to fit
    QRect room;  // the box its ink is clipped to
    // A text, and once measured and shaped, the top-left of its line.
    QString text;
    bool fit = false;  // the letters close up until the text fits its box
    // Where a text's ink must stay whole, if anywhere: the font steps down
    // until it does, and the line is centred there by its ink.
    QRect inkRoom;
    std::optional<QPoint> topLeft;
    QStaticText shaped;
    // A stand-in drawn as an outline instead, filled and stroked by `thickening`.
    std::function<QPainterPath()> makeOutline;
    qreal thickening = 0;
    std::optional<QPainterPath> outline;
    // On screen, an outline's coverage at the screen's resolution, and
    // that coverage in the colour it was last drawn in.
    qreal coverageRatio = 0;
    QImage coverage, drawn;
    QColor drawnColour;

    bool outlined() const { return static_cast<bool>(makeOutline); }
    const QPainterPath& path() {
      if (!outline) outline = makeOutline();
      return *outline;
    }
  };

  Laid& laidOut(std::size_t index, const Element& e) const;
  static Laid layOut(const Element& e, const QFont& font, const QString& text);
  static Laid layOutStandIn(const Element& e, const StandIn& standIn);
  static bool clipTo(QPainter& painter, const QRegion& region, const QRect& box);
  static bool onScreen(QPainter& painter);
  static void drawCap(QPainter& painter, const QRect& box, const QColor& fill);
  static void drawLabel(QPainter& painter, Laid& laid, const QColor& colour);
  static void drawText(QPainter& painter, Laid& laid, const QColor& colour);
  static void prepare(Laid& laid);
  static QImage coverageOf(Laid& laid, qreal ratio);

  QFont spionicSmall_, spionicLarge_, sansSerif11_;
  bool standIns_ = false;
  bool sansSerifStandsIn_ = false;
  bool monochrome_ = false;
  // By element, the bounds of all that its drawing can cover.
  std::array<QRect, kPictureElementCount> drawn_;
  // The boxes of labels that may draw a mark across their cap, with the
  // inside of that cap.
  std::vector<std::pair<QRect, QRect>> spread_;
  // By element and first character: switchable labels alternate between two.
  mutable QHash<quint32, Laid> laid_;
};

}  // namespace dovetta
