#pragma once
// Draws the picture's elements into a QPainter in the table's 96-dpi units.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPalette>
#include <QPoint>
#include <QRegion>
#include <QString>

#include "picture/picture.h"

class QPainter;

namespace dovetta {

QColor toQColor(Colour c, const QPalette& palette);

class PicturePainter {
 public:
  // Where the glyphs of SPIonic captions come from: the font when it is
  // installed, else Greek stand-ins in a font that covers polytonic Greek.
  enum class Glyphs { detect, font, standIns };

  explicit PicturePainter(Glyphs glyphs = Glyphs::detect);

  bool usesStandIns() const { return standIns_; }

  // Fills the region with the button-face colour, then draws every visible
  // element that meets it, in creation order, each clipped to its own box.
  void paint(QPainter& painter, const Picture& picture, const QRegion& region,
             const QPalette& palette) const;

  const QFont& fontFor(const ElementSpec& spec) const;

 private:
  struct Placed {
    QFont font;
    QString text;
    QPoint origin;  // the baseline's start
  };

  void drawLabel(QPainter& painter, std::size_t index, const Element& e,
                 const QPalette& palette) const;
  Placed place(const Element& e) const;
  Placed placeStandIn(const Element& e) const;

  QFont spionic13_, spionic21_, sansSerif11_;
  bool standIns_ = false;
  mutable QHash<quint32, Placed> standInCache_;  // by element and character
};

}  // namespace dovetta
