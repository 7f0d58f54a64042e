#pragma once
// The printable chart: the four layers of the keyboard on one page, each
// drawn by the window's own painter, the legend, a table of every mark key,
// and the program's version. Written as PDF or SVG (vector, fonts embedded)
// or as PNG.

#include <array>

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

// Where things go on the page, in points.
struct Layout {
  QSizeF page;
  std::array<QRectF, 4> keyboards;  // base, Shift, Caps, Shift with Caps: the keys only
  double scale;                     // points to one of the picture's pixels
  QRectF legend;
  QRectF table;
};
Layout layoutFor(Paper paper);

// The whole page, in points from its top-left corner.
void paintPage(QPainter& painter, const Options& options);

// Writes the page to OUT.pdf, OUT.svg or OUT.png, by its extension, through
// a temporary file: on failure nothing is left behind. Returns an error
// line, or nothing on success.
QString writeChart(const QString& path, const Options& options);

}  // namespace dovetta::chart
