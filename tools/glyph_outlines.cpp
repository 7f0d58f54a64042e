// SPDX-License-Identifier: MIT
// Reads from the fonts on the build host the glyph outlines the picture's
// stand-ins draw, and writes them as C++ data for the painter to build
// into the program: the marks in their font, and the heavy signs in the
// letters' font at both caption sizes.
//
//   dovetta-glyph-outlines OUTPUT.inc

#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include <QGuiApplication>

#include "picture/stand_ins.h"
#include "render/glyph_outlines.h"
#include "render/painter.h"
#include "generated_source.h"

using dovetta::tools::escaped;

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: dovetta-glyph-outlines OUTPUT.inc\n", stderr);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int one = 1;
  QGuiApplication app(one, argv);

  // Every text the painter asks an outline of, with the font it asks in.
  std::set<std::pair<int, std::string>> wanted;  // pixels (the mark font's or the letters'), text
  const bool installed = dovetta::tools::standInFontsInstalled("dovetta-glyph-outlines");
  const int markPixels = dovetta::kMarkPixels;
  if (installed) wanted.insert({markPixels, std::string(dovetta::kIotaSubscriptGlyph)});
  for (int c = 0; c < 256 && installed; ++c) {
    const auto s = dovetta::standInFor(static_cast<char>(c));
    if (!s) continue;
    if (s->mark) {
      for (std::string_view t : {s->text, s->breathing, s->accent})
        if (!t.empty()) wanted.insert({markPixels, std::string(t)});
    } else if (s->heavy) {
      for (int pixels : dovetta::kCaptionPixels) wanted.insert({-pixels, std::string(s->text)});
    }
  }

  std::string elements, outlines;
  int first = 0;
  char number[160];
  for (const auto& [size, text] : wanted) {
    const QFont font = size > 0 ? dovetta::markFont() : dovetta::standInFont(-size);
    const dovetta::GlyphOutline o = dovetta::fontOutline(text, font);
    for (int i = 0; i < o.path.elementCount(); ++i) {
      const QPainterPath::Element e = o.path.elementAt(i);
      std::snprintf(number, sizeof number, "    {%d, %.17g, %.17g},\n", static_cast<int>(e.type), e.x, e.y);
      elements += number;
    }
    std::snprintf(number, sizeof number, "\", %s, %d, %d, %d, %d},\n",
                  o.path.fillRule() == Qt::WindingFill ? "true" : "false", o.advance, o.ascent, first,
                  o.path.elementCount());
    outlines += "    {\"" + font.family().toStdString() + "\", " + std::to_string(font.pixelSize()) + ", \"" +
                escaped(text) + number;
    first += o.path.elementCount();
  }

  std::string out = "// Written by dovetta-glyph-outlines from the fonts of the build host.\n";
  out += "constexpr BuiltElement kBuiltElements[] = {\n" + elements + "    {0, 0, 0},\n};\n";
  out += "constexpr BuiltOutline kBuiltOutlines[] = {\n" + outlines + "    {\"\", 0, \"\", false, 0, 0, 0, 0},\n};\n";
  return dovetta::tools::writeSource("dovetta-glyph-outlines", argv[1], out);
}
