// Draws, with the picture's own painter and its stand-ins, each caption of
// each layer of the picture, at 100 % and at 200 %, and writes the ink as
// C++ data for the painter to build into the program.
//
//   dovetta-glyph-images OUTPUT.inc

#include <cstdio>
#include <set>
#include <string>
#include <tuple>

#include <QFile>
#include <QGuiApplication>

#include "picture/layers.h"
#include "picture/picture.h"
#include "render/painter.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: dovetta-glyph-images OUTPUT.inc\n", stderr);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int one = 1;
  QGuiApplication app(one, argv);

  const dovetta::PicturePainter painter(dovetta::PicturePainter::Glyphs::standIns);
  std::set<std::tuple<std::size_t, std::string, int>> made;
  std::string bytes, images;
  char line[160];
  for (bool upper : {false, true})
    for (bool shifted : {false, true}) {
      dovetta::Picture picture;
      dovetta::AssignGlyphTags(picture);
      dovetta::SetLetterCase(picture, upper);
      dovetta::SetSymbolLayer(picture, shifted);
      for (std::size_t i = 0; i < dovetta::kPictureElementCount; ++i) {
        const dovetta::Element& e = picture[i];
        for (int ratio : {1, 2}) {
          if (!made.insert({i, std::string(e.caption), ratio}).second) continue;
          const QImage coverage = painter.labelCoverage(i, e, ratio);
          if (coverage.isNull()) continue;
          const std::string family = painter.labelFamily(i, e).toStdString();
          const std::size_t offset = bytes.size() / 4;  // \xHH a byte
          for (int y = 0; y < coverage.height(); ++y) {
            const uchar* row = coverage.constScanLine(y);
            for (qsizetype x = 0; x < coverage.bytesPerLine(); ++x) {
              std::snprintf(line, sizeof line, "\\x%02X", row[x]);
              bytes += line;
            }
          }
          std::string caption;
          for (unsigned char c : e.caption) {
            std::snprintf(line, sizeof line, "\\x%02X", c);
            caption += line;
          }
          std::snprintf(line, sizeof line, "\", %d, %d, %d, %d, %zu},\n", ratio, coverage.width(), coverage.height(),
                        static_cast<int>(coverage.bytesPerLine()), offset);
          images += "    {" + std::to_string(i) + ", \"" + caption + "\", \"" + family + line;
        }
      }
    }

  std::string out = "// Written by dovetta-glyph-images with the picture's painter.\n";
  out += "alignas(4) constexpr char kImageBytes[] =\n";
  constexpr std::size_t kPerLine = 4 * 32;
  for (std::size_t at = 0; at < bytes.size(); at += kPerLine) out += "    \"" + bytes.substr(at, kPerLine) + "\"\n";
  if (bytes.empty()) out += "    \"\"\n";
  out += "    ;\n";
  out += "constexpr BuiltImage kBuiltImages[] = {\n" + images + "    {0, \"\", \"\", 0, 0, 0, 0, 0},\n};\n";
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(out.data(), static_cast<qint64>(out.size())) != static_cast<qint64>(out.size()) || !file.flush()) {
    std::fprintf(stderr, "dovetta-glyph-images: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
