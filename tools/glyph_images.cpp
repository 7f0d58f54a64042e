// Draws, with the picture's own painter and its stand-ins, each caption of
// each layer of the picture, at 100 % and at 200 %, and writes the ink as
// C++ data for the painter to build into the program.
//
//   dovetta-glyph-images OUTPUT.inc

#include <cstdio>
#include <set>
#include <string>
#include <tuple>

#include <QGuiApplication>

#include "picture/layers.h"
#include "picture/picture.h"
#include "render/painter.h"
#include "generated_source.h"

// Each drawn image goes into two strings that grow together: its pixels, already escaped, and a
// table row with the offset where they start. Both are joined into one source text at the end, so
// a row's offset holds only while images are appended in order. Without the fonts the loops draw
// nothing, yet a valid file with empty data is still written.
int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: dovetta-glyph-images OUTPUT.inc\n", stderr);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt keeps a reference to this count, so it must outlive the application; at 1, Qt sees only the
  // program name.
  int one = 1;
  QGuiApplication app(one, argv);

  const dovetta::PicturePainter painter(dovetta::PicturePainter::Glyphs::standIns);
  std::set<std::tuple<std::size_t, std::string, int>> made;
  std::string bytes, images;
  char line[160];
  const bool installed = dovetta::tools::standInFontsInstalled("dovetta-glyph-images");
  for (bool upper : {false, true})
    for (bool shifted : {false, true}) {
      dovetta::Picture picture;
      dovetta::AssignGlyphTags(picture);
      dovetta::SetLetterCase(picture, upper);
      dovetta::SetSymbolLayer(picture, shifted);
      for (std::size_t i = 0; i < dovetta::kPictureElementCount && installed; ++i) {
        const dovetta::Element& e = picture[i];
        for (int ratio : {1, 2}) {
          // A caption that case or layer leaves unchanged comes round again in later passes and is
          // drawn once per ratio.
          if (!made.insert({i, std::string(e.caption), ratio}).second) continue;
          const QImage coverage = painter.labelCoverage(i, e, ratio);
          if (coverage.isNull()) continue;
          const std::string family = painter.labelFamily(i, e).toStdString();
          const std::size_t offset = bytes.size() / 4;  // \xHH a byte
          // A row's padding is whatever the image's memory held: zeros instead.
          const std::size_t width = static_cast<std::size_t>(coverage.width());
          // At width 13 and 16 bytes a line, each row gets 3 zeros; ten rows then move the next
          // offset on by 160.
          const std::string padding(static_cast<std::size_t>(coverage.bytesPerLine()) - width, '\0');
          for (int y = 0; y < coverage.height(); ++y)
            bytes += dovetta::tools::escaped(std::string_view(reinterpret_cast<const char*>(coverage.constScanLine(y)), width)) +
                     dovetta::tools::escaped(padding);
          const std::string caption = dovetta::tools::escaped(e.caption);
          std::snprintf(line, sizeof line, "\", %d, %d, %d, %d, %zu},\n", ratio, coverage.width(), coverage.height(),
                        static_cast<int>(coverage.bytesPerLine()), offset);
          images += "    {" + std::to_string(i) + ", \"" + caption + "\", \"" + dovetta::tools::escaped(family) + line;
        }
      }
    }

  std::string out = "// Written by dovetta-glyph-images with the picture's painter.\n";
  out += "alignas(4) constexpr char kImageBytes[] =\n";
  // A multiple of the four characters in an escape, so no line break splits one.
  constexpr std::size_t kPerLine = 4 * 32;
  for (std::size_t at = 0; at < bytes.size(); at += kPerLine) out += "    \"" + bytes.substr(at, kPerLine) + "\"\n";
  if (bytes.empty()) out += "    \"\"\n";
  out += "    ;\n";
  // The closing row keeps the array from being empty, which C++ forbids, when no image was made.
  out += "constexpr BuiltImage kBuiltImages[] = {\n" + images + "    {0, \"\", \"\", 0, 0, 0, 0, 0},\n};\n";
  return dovetta::tools::writeSource("dovetta-glyph-images", argv[1], out);
}
