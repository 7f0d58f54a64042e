// SPDX-License-Identifier: MIT
// The printable chart in each format, checked on the files as written and
// as a reader's tools show them: poppler reads and renders the PDF,
// librsvg renders the SVG, and the caps' ink is measured on the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QBuffer>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>
#include <zlib.h>

#include "chart/chart.h"
#include "font/font_map.h"
#include "render/painter.h"

namespace dovetta::chart {
namespace {

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a tool that a reader of the chart would use; empty when it is not installed.
QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

bool run(const QString& program, const QStringList& arguments, QByteArray* out = nullptr) {
  QProcess p;
  p.start(program, arguments);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
  if (out) *out = p.readAllStandardOutput();
  return true;
}

#define NEED(variable, name) \
  const QString variable = tool(name); \
  if (variable.isEmpty()) GTEST_SKIP() << name " is not installed (./dev test installs it)"

class Chart : public testing::Test {
 protected:
  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
  QString write(const char* name, Options options = {}) {
    const QString p = path(name);
    QByteArray page;
    EXPECT_EQ(drawChart(p, options, page), QString()) << name;
    QFile file(p);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(page) == page.size()) << name;
    return p;
  }
  // The PDF as poppler draws it, at `dpi`.
  QImage renderPdf(const QString& pdf, int dpi) {
    const QString out = pdf + QStringLiteral("-render");
    EXPECT_TRUE(run(tool("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                       QStringLiteral("-singlefile"), pdf, out}));
    return QImage(out + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
  }
  QTemporaryDir dir;
};

// Points on the page to pixels of a render at `dpi`.
QRect pixels(const QRectF& points, int dpi) {
  const double s = dpi / 72.0;
  return QRectF(points.topLeft() * s, points.size() * s).toAlignedRect();
}

bool dark(QRgb p) { return qGray(p) < 128; }

// The bounds of the dark pixels in a box.
QRect ink(const QImage& image, const QRect& box) {
  QRect found;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (dark(image.pixel(x, y))) found |= QRect(x, y, 1, 1);
  return found;
}

const font::FontCode* codeOf(char c) { return c ? font::fontCode(static_cast<unsigned char>(c)) : nullptr; }

// Every half of every character cap, with the key's code.
std::vector<Half> halves(const Layout& layout) {
  std::vector<Half> all;
  for (const Cap& cap : layout.caps)
    if (cap.name.isEmpty()) all.insert(all.end(), {cap.lower, cap.upper});
  return all;
}

// The cap's fill in a half, sampled in the corner beside the tag, which no glyph uses.
QColor fill(const QImage& page, const Half& half, bool upper, int dpi) {
  const QPointF at(half.area.left() + 1.5, upper ? half.area.top() + 1.5 : half.area.bottom() - 1.5);
  return QColor(page.pixel((at * dpi / 72.0).toPoint()));
}

TEST_F(Chart, ThePdfIsOnePageOfThePaperWithItsFontsEmbedded) {
  struct Case { Paper paper; const char* mediaBox; };
  for (const Case& c : {Case{Paper::a4, "/MediaBox [0 0 595.000000 842.000000]"},
                        Case{Paper::letter, "/MediaBox [0 0 612.000000 792.000000]"}}) {
    const QByteArray pdf = read(write("chart.pdf", {c.paper, false, 150}));
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), 1) << "one page";
    EXPECT_TRUE(pdf.contains(c.mediaBox)) << c.mediaBox;
    EXPECT_TRUE(pdf.contains("/FontFile2")) << "the fonts are embedded";
    const Layout l = layoutFor(c.paper);
    EXPECT_LE(l.table.bottom(), l.page.height() - 28) << "the table stays on the page";
  }
}

// The table as a PDF viewer reads it: each mark on one line, its name then
// its keys for narrow letters, then those for wide letters, as the font's
// map gives them.
TEST_F(Chart, TheTableHasEachMarkOnceWithItsNarrowAndWideKeys) {
  NEED(pdftotext, "pdftotext");
  QByteArray out;
  ASSERT_TRUE(run(pdftotext, {QStringLiteral("-layout"), write("chart.pdf"), QStringLiteral("-")}, &out));
  const QStringList lines = QString::fromUtf8(out).split(u'\n');

  struct Row { std::string narrow, wide, both; };
  std::map<std::string, Row> expected;
  for (const font::FontCode& f : font::fontCodes()) {
    if (f.kind != font::Kind::mark) continue;
    Row& row = expected[std::string(f.name)];
    (f.width == font::Width::narrow ? row.narrow : f.width == font::Width::wide ? row.wide : row.both) += f.code;
  }
  // Each line belongs to the longest mark name it starts with, so that
  // "rough breathing + acute" is not taken for "rough breathing".
  std::map<std::string, QStringList> found;
  std::vector<std::string> order;
  for (const QString& line : lines) {
    const QString text = line.simplified();
    std::string best;
    for (const auto& [name, row] : expected)
      if (name.size() > best.size() && (text + u' ').startsWith(QString::fromStdString(name) + u' ')) best = name;
    if (best.empty()) continue;
    found[best] << text.mid(static_cast<qsizetype>(best.size())).simplified();
    order.push_back(best);
  }
  // In the order a reader looks for them.
  EXPECT_EQ(order, (std::vector<std::string>{
                       "smooth breathing", "rough breathing", "acute", "grave", "circumflex",
                       "smooth breathing + acute", "smooth breathing + grave", "smooth breathing + circumflex",
                       "rough breathing + acute", "rough breathing + grave", "rough breathing + circumflex",
                       "dieresis", "dieresis+acute", "dieresis+grave", "iota subscript", "macron",
                       "overstrike for nomina sacra", "sub-linear dot"}));
  auto spaced = [](const std::string& keys) {
    QStringList k;
    for (char c : keys) k << QString(QChar::fromLatin1(c));
    return k.join(u' ');
  };
  for (const auto& [name, row] : expected) {
    ASSERT_EQ(found[name].size(), 1) << name << ": once in the table";
    QString keys = found[name].front();
    if (keys.startsWith(u'(')) keys = keys.mid(keys.indexOf(u')') + 1).simplified();  // the description's remark
    const QString want = row.both.empty() ? QStringList{spaced(row.narrow), spaced(row.wide)}.join(u' ').simplified()
                                          : spaced(row.both);
    EXPECT_EQ(keys, want) << name;
  }
  // Read from the page, not from the map: a column swapped or lost in the
  // map shows here too.
  for (const char* line : {"smooth breathing + acute 1 !", "grave \\ _", "circumflex = ~", "macron (short bar at mid height) < >",
                           "overstrike for nomina sacra (long bar on top) 8",
                           "rough breathing + circumflex [ {", "dieresis + \"",
                           "sub-linear dot (uncertainty) ?", "iota subscript |"})
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.simplified() == QLatin1String(line); }))
        << line;
}

// The key to the page, and the words that fit the kind of printer.
TEST_F(Chart, ThePageExplainsItselfInColourAndInMono) {
  NEED(pdftotext, "pdftotext");
  struct Case { bool mono; std::vector<const char*> present, absent; };
  const Case cases[] = {
      {false, {"yellow: marks for narrow letters", "red: marks for wide letters", "--mono"}, {" n: marks", " w: marks"}},
      {true, {"n: marks for narrow letters", "w: marks for wide letters", "n and w tags"}, {"yellow", "red", "--mono"}},
  };
  for (const Case& c : cases) {
    QByteArray out;
    ASSERT_TRUE(run(pdftotext, {write("chart.pdf", {Paper::a4, c.mono, 150}), QStringLiteral("-")}, &out));
    const QString text = QString::fromUtf8(out).simplified();
    std::vector<const char*> present = c.present;
    present.insert(present.end(), {"Caps Lock gives the capitals and leaves the symbol keys alone", "HB",
                                   "no-break space", "\u03E1 sampi", "\u03DD \u03DC digamma", "\u03D8 qoppa",
                                   "after a small letter and before a capital", "Dovetta 1.1"});
    for (const char* s : present) EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << (c.mono ? " in mono" : "");
    for (const char* s : c.absent) EXPECT_FALSE(text.contains(QString::fromUtf8(s))) << s << (c.mono ? " in mono" : "");
  }
}

// Printed, as a reader sees it from the desk: the marks and letters large
// enough to read, and in mono the tags clear of the glyphs.
TEST_F(Chart, OnThePrintedPageEveryGlyphIsLargeAndEveryTagClear) {
  NEED(pdftoppm, "pdftoppm");
  constexpr int dpi = 300;
  const Layout layout = layoutFor(Paper::a4);
  for (bool mono : {false, true}) {
    const QImage page = renderPdf(write(mono ? "mono.pdf" : "colour.pdf", {Paper::a4, mono, 150}), dpi);
    ASSERT_FALSE(page.isNull());
    int marks = 0, letters = 0, tags = 0;
    for (const Half& half : halves(layout)) {
      const font::FontCode* f = codeOf(half.code);
      if (!f) continue;
      const QRect box = pixels(half.glyph.adjusted(-0.5, -0.5, 0.5, 0.5), dpi);
      const QRect glyph = ink(page, box);
      if (f->kind == font::Kind::mark) {
        ++marks;
        if (f->marks & (font::kMacron | font::kOverline)) {
          // A line: as wide as an accent is high, and thick.
          EXPECT_GE(glyph.width(), 35) << "the line of " << f->code;
          EXPECT_GE(glyph.height(), 14) << "the line of " << f->code;
        } else {
          // 3 mm the long way: a dieresis as wide as a breathing is high.
          EXPECT_GE(std::max(glyph.width(), glyph.height()), 35) << "the mark of " << f->code << (mono ? " in mono" : "");
        }
      } else if (f->kind == font::Kind::letter) {
        ++letters;
        EXPECT_GE(glyph.height(), 41) << "the letter of " << f->code;
      }
      if (!mono || half.tag.isEmpty()) continue;
      // The tag's ink stays in its corner: ink that reaches out of it is
      // a glyph touching it or a tag spilling over.
      ++tags;
      const QRect corner = pixels(half.tag, dpi);
      const QRect area = pixels(half.area, dpi).adjusted(1, 1, -1, -1);  // off the ring
      const QRect tag = ink(page, corner);
      // Smaller than the marks, but a letter to read; and a millimetre
      // (12 pixels) clear of the glyph.
      EXPECT_GE(tag.height(), 16) << "the tag of " << f->code;
      EXPECT_LT(tag.height(), std::max(glyph.width(), glyph.height()) * 2 / 3) << "the tag of " << f->code;
      const QRect nearTag = tag.adjusted(-12, -12, 12, 12) & pixels(half.glyph, dpi);
      EXPECT_TRUE(ink(page, nearTag).isEmpty()) << "the glyph of " << f->code << " within a millimetre of its tag";
      std::vector<QPoint> todo;
      std::vector<char> seen(static_cast<std::size_t>(area.width() * area.height()));
      for (int y = tag.top(); y <= tag.bottom(); ++y)
        for (int x = tag.left(); x <= tag.right(); ++x)
          if (dark(page.pixel(x, y))) todo.push_back({x, y});
      bool leaves = false;
      while (!todo.empty() && !leaves) {
        const QPoint p = todo.back();
        todo.pop_back();
        if (!area.contains(p)) continue;
        auto& s = seen[static_cast<std::size_t>((p.y() - area.top()) * area.width() + p.x() - area.left())];
        if (s || !dark(page.pixel(p))) continue;
        s = true;
        if (!corner.contains(p)) leaves = true;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) todo.push_back(p + QPoint(dx, dy));
      }
      EXPECT_FALSE(leaves) << "the tag of " << f->code << " touches the glyph";
    }
    EXPECT_EQ(marks, 33) << "every mark key on the keyboard";
    EXPECT_EQ(letters, 53);
    if (mono) {
      EXPECT_EQ(tags, 30);
    }
  }
}

// Each half of a cap in the colour of the mark it gives: yellow for
// narrow letters, red for wide ones; in mono greys, wide far from plain.
TEST_F(Chart, EachHalfHasTheColourOfItsMark) {
  const Layout layout = layoutFor(Paper::a4);
  const QImage colour(write("chart.png", {Paper::a4, false, 150}));
  const QImage mono(write("mono.png", {Paper::a4, true, 150}));
  const QColor Y(Qt::yellow), R(0xFF, 0x60, 0x60), S(0xC0, 0xC0, 0xC0);
  struct Case { char lower; QColor unshifted, shifted; };
  const Case cases[] = {
      {'1', Y, R}, {'`', S, R}, {',', S, Y}, {'\\', Y, S}, {'=', Y, Y}, {'q', S, S}, {'-', S, R}, {'/', Y, S},
  };
  for (const Case& c : cases) {
    const auto cap = std::find_if(layout.caps.begin(), layout.caps.end(), [&](const Cap& k) { return k.lower.code == c.lower; });
    ASSERT_NE(cap, layout.caps.end()) << c.lower;
    EXPECT_EQ(fill(colour, cap->lower, false, 150), c.unshifted) << c.lower;
    EXPECT_EQ(fill(colour, cap->upper, true, 150), c.shifted) << c.lower << " with Shift";
  }

  int coloured = 0;
  const QRect keyboard = pixels(layout.keyboard, 150);
  for (int y = keyboard.top(); y <= keyboard.bottom(); ++y)
    for (int x = keyboard.left(); x <= keyboard.right(); ++x) {
      const QColor p(mono.pixel(x, y));
      coloured += std::abs(p.red() - p.green()) > 8 || std::abs(p.green() - p.blue()) > 8;
    }
  EXPECT_EQ(coloured, 0) << "no colour in mono";
  const Cap& one = *std::find_if(layout.caps.begin(), layout.caps.end(), [](const Cap& k) { return k.lower.code == '1'; });
  const Cap& q = *std::find_if(layout.caps.begin(), layout.caps.end(), [](const Cap& k) { return k.lower.code == 'q'; });
  const int wide = qGray(fill(mono, one.upper, true, 150).rgb());
  const int plain = qGray(fill(mono, q.upper, true, 150).rgb());
  const int narrow = qGray(fill(mono, one.lower, false, 150).rgb());
  EXPECT_GE(plain - wide, 60) << "wide and plain caps apart";
  EXPECT_NE(narrow, wide);
}

// The SVG draws its text as outlines, so that any reader shows it alike.
TEST_F(Chart, TheSvgNeedsNoFontAndLooksLikeThePdf) {
  const QByteArray svg = read(write("chart.svg"));
  QXmlStreamReader xml(svg);
  ASSERT_TRUE(xml.readNextStartElement());
  EXPECT_EQ(xml.name(), u"svg");
  int texts = 0;
  while (!xml.atEnd()) texts += xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text";
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(texts, 0);
  for (const char* needsAFont : {"font-family", "MS Sans Serif", "@font-face"})
    EXPECT_FALSE(svg.contains(needsAFont)) << needsAFont;

  NEED(pdftoppm, "pdftoppm");
  NEED(rsvgConvert, "rsvg-convert");
  constexpr int dpi = 100;
  const QImage pdf = renderPdf(write("chart.pdf"), dpi);
  ASSERT_TRUE(run(rsvgConvert, {QStringLiteral("--dpi-x=100"), QStringLiteral("--dpi-y=100"), QStringLiteral("--background-color=white"),
                                     QStringLiteral("-o"), path("svg.png"), path("chart.svg")}));
  const QImage rsvg = QImage(path("svg.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_LE(std::abs(rsvg.width() - pdf.width()), 1);
  ASSERT_LE(std::abs(rsvg.height() - pdf.height()), 1);
  // A pixel differs when nothing within one pixel of it in the other
  // render is near its grey: poppler hints the PDF's text onto the pixel
  // grid, which moves an edge by a pixel, but a face, a size or a spacing
  // of its own moves far more.
  const int w = std::min(pdf.width(), rsvg.width()), h = std::min(pdf.height(), rsvg.height());
  auto unmatched = [&](const QImage& a, const QImage& b, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int u = std::clamp(x + dx, 0, w - 1), v = std::clamp(y + dy, 0, h - 1);
        if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(u, v))) <= 64) return false;
      }
    return true;
  };
  int differ = 0, inked = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      inked += dark(pdf.pixel(x, y));
      differ += unmatched(pdf, rsvg, x, y) || unmatched(rsvg, pdf, x, y);
    }
  EXPECT_LT(differ, inked / 50) << differ << " of " << inked << " inked pixels differ";
}

TEST_F(Chart, ThePngIsDrawnAtItsResolutionInSrgb) {
  const QImage a4(write("a4.png", {Paper::a4, false, 100}));
  EXPECT_EQ(a4.size(), QSize(826, 1169)) << "595 x 842 points";
  EXPECT_EQ(a4.colorSpace(), QColorSpace(QColorSpace::SRgb));
  EXPECT_EQ(qRound(a4.dotsPerMeterX() * 0.0254), 100);
  const QImage letter(write("letter.png", {Paper::letter, false, 200}));
  EXPECT_EQ(letter.size(), QSize(1700, 2200));

  // A mark cap at 300 dpi is no enlargement of the same cap at 150 dpi.
  const Layout layout = layoutFor(Paper::a4);
  const Cap& three = *std::find_if(layout.caps.begin(), layout.caps.end(), [](const Cap& k) { return k.lower.code == '3'; });
  const QImage fine(write("300.png", {Paper::a4, false, 300}));
  const QImage coarse(write("150.png", {Paper::a4, false, 150}));
  const QRect box = pixels(three.lower.glyph, 150);
  int differ = 0;
  for (int y = 0; y < 2 * box.height(); ++y)
    for (int x = 0; x < 2 * box.width(); ++x) {
      const QRgb enlarged = coarse.pixel(box.left() + x / 2, box.top() + y / 2);
      differ += std::abs(qGray(fine.pixel(2 * box.left() + x, 2 * box.top() + y)) - qGray(enlarged)) > 48;
    }
  EXPECT_GT(differ, 4 * box.width() * box.height() / 100) << "its edges are drawn anew";
}

// Each piece of dark ink in the box (8 neighbours to a pixel), by its bounds.
std::vector<QRect> pieces(const QImage& image, const QRect& box) {
  std::vector<QRect> found;
  std::vector<char> seen(static_cast<std::size_t>(box.width() * box.height()));
  auto at = [&](QPoint p) -> char& {
    return seen[static_cast<std::size_t>((p.y() - box.top()) * box.width() + p.x() - box.left())];
  };
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      if (at({x, y}) || !dark(image.pixel(x, y))) continue;
      QRect piece;
      std::vector<QPoint> todo{{x, y}};
      at({x, y}) = 1;
      while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        piece |= QRect(p, QSize(1, 1));
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const QPoint n = p + QPoint(dx, dy);
            if (!box.contains(n) || at(n) || !dark(image.pixel(n))) continue;
            at(n) = 1;
            todo.push_back(n);
          }
      }
      found.push_back(piece);
    }
  return found;
}

// The marks as printed, on the caps and in the table, measured the long
// way: every piece of a mark (a dot of the dieresis, the accent beside a
// breathing) at least 2.5 mm, and no whole mark more than twice the
// smallest.
TEST_F(Chart, EveryMarkAndEveryPieceOfItIsLargeEnoughAndNoneOutsized) {
  NEED(pdftoppm, "pdftoppm");
  constexpr int dpi = 300;
  constexpr double mm = dpi / 25.4;
  const Layout layout = layoutFor(Paper::a4);
  const QImage page = renderPdf(write("chart.pdf"), dpi);
  std::vector<std::pair<std::string, QRectF>> boxes;
  for (const Half& half : halves(layout)) {
    const font::FontCode* f = codeOf(half.code);
    if (f && f->kind == font::Kind::mark && !(f->marks & (font::kMacron | font::kOverline)))
      boxes.push_back({std::string("key ") + f->code, half.glyph});
  }
  int row = 0;
  for (const font::FontCode* f : {codeOf('0'), codeOf('9'), codeOf('/'), codeOf('\\'), codeOf('='), codeOf('1')}) {
    (void)f;
    boxes.push_back({"table row " + std::to_string(row), QRectF(layout.table.left() + 4, layout.table.top() + 16 + row * layout.rowHeight + 2,
                                                             38, layout.rowHeight - 4)});
    ++row;
  }
  for (int r : {11, 12, 14, 17}) {  // the dieresis, with the acute, the iota subscript, the dot below
    boxes.push_back({"table row " + std::to_string(r),
                     QRectF(layout.table.left() + 4, layout.table.top() + 16 + r * layout.rowHeight + 2, 38, layout.rowHeight - 4)});
  }
  double smallest = 1e9, largest = 0, smallestPiece = 1e9;
  for (const auto& [what, points] : boxes) {
    const std::vector<QRect> found = pieces(page, pixels(points, dpi));
    ASSERT_FALSE(found.empty()) << what;
    QRect whole;
    for (const QRect& p : found) {
      whole |= p;
      smallestPiece = std::min<double>(smallestPiece, std::max(p.width(), p.height()));
      EXPECT_GE(std::max(p.width(), p.height()), 2.5 * mm) << what << ": a piece of " << p.width() / mm << " x "
                                                         << p.height() / mm << " mm";
    }
    const double size = std::max(whole.width(), whole.height());
    smallest = std::min(smallest, size);
    largest = std::max(largest, size);
  }
  EXPECT_LE(largest, 2 * smallest) << "marks from " << smallest / mm << " to " << largest / mm << " mm";
  RecordProperty("marks_mm", QStringLiteral("%1 to %2").arg(smallest / mm, 0, 'f', 1).arg(largest / mm, 0, 'f', 1).toStdString());
  RecordProperty("smallest_piece_mm", QString::number(smallestPiece / mm, 'f', 2).toStdString());
}

// Printed in grey, as a colour page on a black-and-white printer comes
// out (luma of the sRGB values, as printers and ImageMagick convert): the
// black marks keep 4.5 : 1 against every cap, and the caps for narrow and
// for wide letters still tell apart.
TEST_F(Chart, InGreyTheMarksKeepTheirContrastAndTheColoursTheirDifference) {
  const Layout layout = layoutFor(Paper::a4);
  const QImage page(write("chart.png", {Paper::a4, false, 300}));
  auto grey = [](QRgb p) { return 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p); };
  auto luminance = [](double g) {
    const double c = g / 255;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  std::map<font::Width, double> capGrey;
  double lowest = 1e9;
  for (const Cap& cap : layout.caps) {
    if (!cap.name.isEmpty()) continue;
    for (bool upper : {false, true}) {
      const Half& half = upper ? cap.upper : cap.lower;
      const font::FontCode* f = codeOf(half.code);
      if (!f || f->kind != font::Kind::mark) continue;
      const double ground = grey(fill(page, half, upper, 300).rgb());
      double darkest = 255;
      const QRect box = pixels(half.glyph, 300);
      for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) darkest = std::min(darkest, grey(page.pixel(x, y)));
      const double contrast = (luminance(ground) + 0.05) / (luminance(darkest) + 0.05);
      EXPECT_GE(contrast, 4.5) << "the mark of " << f->code << " on grey " << ground;
      lowest = std::min(lowest, contrast);
      capGrey[f->width] = ground;
    }
  }
  ASSERT_EQ(capGrey.size(), 3u);
  EXPECT_GE(capGrey[font::Width::narrow] - capGrey[font::Width::wide], 50) << "narrow and wide caps in grey";
  RecordProperty("lowest_contrast", QString::number(lowest, 'f', 1).toStdString());
  RecordProperty("greys", QStringLiteral("narrow %1, plain %2, wide %3")
                              .arg(capGrey[font::Width::narrow], 0, 'f', 0)
                              .arg(capGrey[font::Width::none], 0, 'f', 0)
                              .arg(capGrey[font::Width::wide], 0, 'f', 0)
                              .toStdString());
}

// The marks keep their curves at any size: in the PDF and the SVG a
// breathing, the circumflex, the dieresis, the iota subscript and the dot
// below are drawn with Bezier curves, not as polygons cut at some size.
QByteArray inflated(const QByteArray& pdf) {
  QByteArray all;
  static const QRegularExpression stream(QStringLiteral("stream\\r?\\n"));
  qsizetype at = 0;
  while ((at = pdf.indexOf("stream", at)) >= 0) {
    qsizetype start = at + 6;
    if (pdf.mid(start, 2) == "\r\n") start += 2; else if (pdf.at(start) == '\n') start += 1; else { at = start; continue; }
    const qsizetype end = pdf.indexOf("endstream", start);
    if (end < 0) break;
    const QByteArray data = pdf.mid(start, end - start);
    QByteArray out(1 << 20, 0);
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                   static_cast<uLong>(data.size())) == Z_OK)
      all += out.left(static_cast<qsizetype>(size));
    else
      all += data;
    at = end;
  }
  return all;
}

TEST_F(Chart, TheMarksAreCurvesInThePdfAndTheSvg) {
  const PicturePainter glyphs;
  for (char code : {'0', '9', '=', '+', '|', '?'}) {
    SCOPED_TRACE(testing::Message() << "the mark of " << code);
    QByteArray pdfBytes, svgBytes;
    {
      QBuffer buffer(&pdfBytes);
      buffer.open(QIODevice::WriteOnly);
      QPdfWriter pdf(&buffer);
      pdf.setResolution(72);
      QPainter p(&pdf);
      glyphs.drawGlyph(p, code, QRectF(100, 100, 40, 40), Qt::black);
    }
    {
      QBuffer buffer(&svgBytes);
      buffer.open(QIODevice::WriteOnly);
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setResolution(72);
      QPainter p(&svg);
      glyphs.drawGlyph(p, code, QRectF(100, 100, 40, 40), Qt::black);
    }
    static const QRegularExpression curveTo(QStringLiteral("(\\s[-0-9.]+){6} c\\s"));
    EXPECT_TRUE(QString::fromLatin1(inflated(pdfBytes)).contains(curveTo)) << "no curve in the PDF";
    static const QRegularExpression svgCurve(QStringLiteral("d=\"[^\"]*C"));
    EXPECT_TRUE(QString::fromUtf8(svgBytes).contains(svgCurve)) << "no curve in the SVG";
  }
}

// What the console tool writes, and where it cannot, is in its own rows.
TEST_F(Chart, AnUnknownExtensionIsNoPage) {
  QByteArray page;
  EXPECT_FALSE(drawChart(path("chart.jpg"), {}, page).isEmpty());
  EXPECT_TRUE(page.isEmpty());
}

}  // namespace
}  // namespace dovetta::chart

int main(int argc, char* argv[]) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
