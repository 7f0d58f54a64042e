// The printable chart in each format: the page, its fonts and text, and the
// colours of its caps, checked on the files as written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "chart/chart.h"
#include "picture/element_table.h"

namespace dovetta::chart {
namespace {

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Chart : public testing::Test {
 protected:
  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
  QString write(const char* name, Options options = {}) {
    const QString p = path(name);
    EXPECT_EQ(writeChart(p, options), QString()) << name;
    return p;
  }
  QTemporaryDir dir;
};

TEST_F(Chart, ThePdfIsOnePageOfThePaperWithItsFontsEmbedded) {
  struct Case { Paper paper; const char* mediaBox; };
  for (const Case& c : {Case{Paper::a4, "/MediaBox [0 0 595.000000 842.000000]"},
                        Case{Paper::letter, "/MediaBox [0 0 612.000000 792.000000]"}}) {
    const QByteArray pdf = read(write("chart.pdf", {c.paper, false, 150}));
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), 1) << "one page";
    EXPECT_TRUE(pdf.contains(c.mediaBox)) << c.mediaBox;
    EXPECT_TRUE(pdf.contains("/FontFile2")) << "the fonts are embedded";
  }
}

// Read back as a user's PDF viewer would: every mark a key gives is named.
TEST_F(Chart, ThePdfNamesEveryMark) {
  const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed (Debian package poppler-utils; ./dev test installs it)";
  const QString pdf = write("chart.pdf");
  QProcess p;
  p.start(pdftotext, {pdf, QStringLiteral("-")});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  for (const char* mark : {"smooth breathing + acute", "smooth breathing + grave", "rough breathing + acute",
                           "rough breathing + grave", "dieresis+acute", "dieresis+grave", "overstrike for nomina sacra",
                           "rough breathing", "smooth breathing", "circumflex", "dieresis",
                           "rough breathing + circumflex", "smooth breathing + circumflex", "grave", "acute",
                           "iota subscript", "macron", "sub-linear dot"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(mark))) << mark;
  for (const char* layer : {"Base layer", "Shift", "Caps Lock", "Shift with Caps Lock", "Dovetta 1.1"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(layer))) << layer;
}

TEST_F(Chart, TheSvgIsXmlAndThePngHasThePagesSize) {
  QXmlStreamReader svg(read(write("chart.svg")));
  ASSERT_TRUE(svg.readNextStartElement());
  EXPECT_EQ(svg.name(), u"svg");
  while (!svg.atEnd()) svg.readNext();
  EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();

  const QImage a4(write("a4.png", {Paper::a4, false, 100}));
  EXPECT_EQ(a4.size(), QSize(826, 1169)) << "595 x 842 points";
  const QImage letter(write("letter.png", {Paper::letter, false, 200}));
  EXPECT_EQ(letter.size(), QSize(1700, 2200));
}

// A cap's colour, sampled inside its ring, away from its glyph.
QColor capColour(const QImage& page, const Layout& layout, int keyboard, const char* cap, double dpi) {
  const Rect& b = kElementTable[indexOf(cap)].bounds;
  const QRectF& k = layout.keyboards[static_cast<std::size_t>(keyboard)];
  const double s = dpi / 72.0;
  return QColor(page.pixel(QPointF((k.left() + (b.left + 3) * layout.scale) * s, (k.top() + (b.top + 3) * layout.scale) * s).toPoint()));
}

TEST_F(Chart, TheFourKeyboardsHaveTheirLayersColours) {
  const QImage page(write("chart.png", {Paper::a4, false, 150}));
  const Layout layout = layoutFor(Paper::a4);
  const QColor Y(Qt::yellow), R(Qt::red), S(0xC0, 0xC0, 0xC0), G(0x80, 0x80, 0x80);
  struct Case { const char* cap; QColor base, shift, caps, both; };
  const Case cases[] = {
      {"Shape1", Y, R, Y, R},          {"ShapeTilde", S, R, S, R},     {"ShapeComma", S, Y, S, Y},
      {"ShapeBackSlash", Y, S, Y, S},  {"ShapeEquals", Y, Y, Y, Y},    {"ShapeQ", S, S, S, S},
      {"ShapeLeftShift", S, G, S, G},  {"ShapeCaps", S, S, G, G},
  };
  for (const Case& c : cases) {
    const QColor expected[] = {c.base, c.shift, c.caps, c.both};
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(capColour(page, layout, k, c.cap, 150), expected[k]) << c.cap << " on keyboard " << k;
  }
}

TEST_F(Chart, MonoHasNoColourInTheCaps) {
  const QImage page(write("mono.png", {Paper::a4, true, 150}));
  const Layout layout = layoutFor(Paper::a4);
  int coloured = 0;
  for (const QRectF& k : layout.keyboards) {
    const QRect box = QRectF(k.topLeft() * 150 / 72.0, k.size() * 150 / 72.0).toRect();
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) {
        const QColor c(page.pixel(x, y));
        coloured += std::abs(c.red() - c.green()) > 8 || std::abs(c.green() - c.blue()) > 8;
      }
  }
  EXPECT_EQ(coloured, 0);
  EXPECT_NE(capColour(page, layout, 0, "Shape1", 150), capColour(page, layout, 1, "Shape1", 150))
      << "narrow and wide caps still differ in shade";
}

TEST_F(Chart, AnUnknownExtensionOrAnUnwritablePlaceLeavesNothing) {
  EXPECT_FALSE(writeChart(path("chart.jpg"), {}).isEmpty());
  EXPECT_FALSE(writeChart(path("no/such/folder/chart.pdf"), {}).isEmpty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no partial file";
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
