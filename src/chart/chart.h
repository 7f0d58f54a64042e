// SPDX-License-Identifier: MIT
#pragma once
// The printable chart: one keyboard at the page's width, each cap with its
// unshifted glyph in the lower half and its shifted one in the upper half,
// the legend and a short key to the page, a table of the marks by mark
// with their narrow and wide keys, and the program's version. Written as
// PDF (the words kept as text in embedded fonts, the glyphs as outlines),
// SVG (everything as outlines, no font needed) or PNG (drawn at its
// resolution, sRGB).

#include <vector>

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace dovetta::chart {

enum class Paper { a4, letter };

// Letter where the locale measures in inches as the United States do, else A4.
Paper defaultPaper();

struct Options {
  Paper paper = Paper::a4;
  bool mono = false;  // for black-and-white printers: greys, and "n" or "w" on the mark caps
  int dpi = 150;      // for PNG
};

// Where things go on the page, in points from its top-left corner.
struct Half {
  char code = 0;   // the SPIonic code the key types in this half; 0 on a named key
  QRectF area;     // the half's fill, inside the cap's ring
  QRectF glyph;    // where the glyph's ink stays
  QRectF tag;      // the corner for "n" or "w" in mono, which no glyph uses
};
struct Cap {
  QRectF bounds;
  QString name;    // "Tab", "Shift" and the other named keys; empty on a character key
  Half lower;      // unshifted
  Half upper;      // shifted
};
struct Layout {
  QSizeF page;
  QRectF keyboard;
  std::vector<Cap> caps;
  QRectF key;       // the legend and the notes under the keyboard
  QRectF table;
  double rowHeight;
};
Layout layoutFor(Paper paper);

// The whole page.
void paintPage(QPainter& painter, const Options& options);

// Draws the page as PDF, SVG or PNG, by the extension of `path`, into
// `bytes`. Returns an error line, or nothing on success.
QString drawChart(const QString& path, const Options& options, QByteArray& bytes);

}  // namespace dovetta::chart
