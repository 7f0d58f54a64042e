#pragma once
// Draws the picture's elements into a QPainter in the table's 96-dpi units.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRegion>

#include "picture/picture.h"

class QPainter;

namespace dovetta {

QColor toQColor(Colour c, const QPalette& palette);

class PicturePainter {
 public:
  PicturePainter();

  // Fills the region with the button-face colour, then draws every visible
  // element that meets it, in creation order, each clipped to its own box.
  void paint(QPainter& painter, const Picture& picture, const QRegion& region,
             const QPalette& palette) const;

  const QFont& fontFor(const ElementSpec& spec) const;

 private:
  void drawLabel(QPainter& painter, const Element& e, const QPalette& palette) const;

  QFont spionic13_, spionic21_, sansSerif11_;
};

}  // namespace dovetta
