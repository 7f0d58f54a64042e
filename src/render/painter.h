#pragma once
// Draws the picture's elements into a QPainter in the table's 96-dpi units.

#include <array>
#include <functional>
#include <optional>
#include <string>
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

#include "picture/picture.h"
#include "picture/stand_ins.h"

class QPainter;

namespace dovetta {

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

  // The label's ink for its caption as one byte of coverage a pixel over
  // the box it is drawn in, on a screen of this ratio, drawn now from its
  // font or outline; a null image for an element that draws no caption.
  QImage labelCoverage(std::size_t index, const Element& e, qreal ratio) const;
  // The family of the font the label is drawn in, or whose outline it draws.
  QString labelFamily(std::size_t index, const Element& e) const;
  // How many times this process has shaped a label's text or filled its
  // outline to draw it.
  static int labelsRendered() { return rendered_; }

  // The ink the build drew follows the build host's font settings. Once a
  // screen of some ratio has been painted with it, checkBuiltInk draws a
  // caption of each font in the fonts themselves, as this desktop draws
  // them, and compares: where they differ (other antialiasing, hinting or
  // subpixel order, or other fonts), the picture is drawn from the fonts at
  // that ratio from then on. True if the picture must be painted again.
  bool builtInkUnchecked() const { return uncheckedRatio_ != 0; }
  bool checkBuiltInk(const Picture& picture);

  // What the boxes the picture has marked since it was last cleared cover
  // on screen, as one region: with the stand-ins, a mark's whole cap.
  QRegion markedRegion(const Picture& picture) const;

 private:
  // A caption laid out once, and how it was last drawn on screen. Its text
  // is measured and shaped, and its outline made, only when it is to be
  // drawn from them: on a screen at 100 % or 200 % the build has drawn it
  // already, and doing either would load a font.
  struct Laid {
    std::string caption;
    std::size_t element = 0;  // in the table
    QFont font;               // with its letters closed up once measured, if it is to fit
    QRect room;               // the box its ink is clipped to
    // A text, and once measured and shaped, the top-left of its line.
    QString text;
    bool fit = false;  // the letters close up until the text fits its box
    std::optional<QPoint> topLeft;
    QStaticText shaped;
    // A stand-in drawn as an outline instead, filled and stroked by `thickening`.
    std::function<QPainterPath()> makeOutline;
    qreal thickening = 0;
    std::optional<QPainterPath> outline;
    // On screen: the coverage at the screen's resolution, if the label is
    // drawn from one, whether the build drew it, and the coverage in the
    // colour it was last drawn in.
    qreal coverageRatio = 0;
    QImage coverage, drawn;
    bool built = false;
    QColor drawnColour;

    bool outlined() const { return static_cast<bool>(makeOutline); }
    const QPainterPath& path() {
      if (!outline) outline = makeOutline();
      return *outline;
    }
  };

  Laid& laidOut(std::size_t index, const Element& e) const;
  static QFont fitted(QFont font, const QString& text, int width);
  static Laid layOut(const Element& e, const QFont& font, const QString& text);
  static Laid layOutStandIn(const Element& e, const StandIn& standIn);
  static bool clipTo(QPainter& painter, const QRegion& region, const QRect& box);
  static bool onScreen(QPainter& painter);
  void drawLabel(QPainter& painter, Laid& laid, const QColor& colour) const;
  static void drawText(QPainter& painter, Laid& laid, const QColor& colour);
  static void prepare(Laid& laid);
  static QImage coverageOf(Laid& laid, qreal ratio);
  static int rendered_;

  QFont spionic13_, spionic21_, sansSerif11_;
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
  // The ratios the build's ink has been checked at, and found to differ at;
  // and the one it has been drawn at unchecked, if any.
  mutable std::vector<qreal> inkChecked_, inkDiffers_;
  mutable qreal uncheckedRatio_ = 0;
};

}  // namespace dovetta
