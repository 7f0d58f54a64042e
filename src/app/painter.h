#pragma once
// Draws the picture's elements into a QPainter in the table's 96-dpi units.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QStaticText>
#include <QString>

#include "picture/picture.h"
#include "picture/stand_ins.h"

class QPainter;

namespace dovetta {

QColor toQColor(Colour c, const QPalette& palette);

// The boxes the picture has marked since it was last cleared, as one region.
QRegion markedRegion(const Picture& picture);

class PicturePainter {
 public:
  // Where the glyphs of SPIonic captions come from: the font when it is
  // installed, else Greek stand-ins in a font that covers polytonic Greek.
  enum class Glyphs { detect, font, standIns };

  explicit PicturePainter(Glyphs glyphs = Glyphs::detect);


  // Fills the region with the button-face colour, then draws every visible
  // element that meets it, in creation order, each clipped to its own box.
  void paint(QPainter& painter, const Picture& picture, const QRegion& region,
             const QPalette& palette) const;

  const QFont& fontFor(const ElementRow& row) const;

 private:
  // A caption laid out once: the top-left of its text line and its shaped glyphs.
  struct Laid {
    std::string caption;
    QFont font;
    QPoint topLeft;
    QStaticText text;
  };

  const Laid& laidOut(std::size_t index, const Element& e) const;
  QFont fitted(const Element& e) const;
  static Laid layOut(const Element& e, const QFont& font, const QString& text);
  static Laid layOutStandIn(const Element& e, const StandIn& standIn);

  QFont spionic13_, spionic21_, sansSerif11_;
  bool standIns_ = false;
  bool sansSerifStandsIn_ = false;
  // By element and first character: switchable labels alternate between two.
  mutable QHash<quint32, Laid> laid_;
};

}  // namespace dovetta
