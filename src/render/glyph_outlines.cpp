// SPDX-License-Identifier: MIT
#include "render/glyph_outlines.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QRawFont>

namespace dovetta {

QFont standInFont(int pixels) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(pixels);
  return f;
}

QFont markFont() {
  QFont f(QStringLiteral("DejaVu Serif"));
  f.setPixelSize(kMarkPixels);
  return f;
}

namespace {

// Glyphs read straight from the font, by the font's key: laying out text
// for each mark cost most of the first paint. Let go with the application,
// while the fonts' engines can still be freed.
QHash<QString, QRawFont>* rawFonts = nullptr;

}  // namespace

GlyphOutline fontOutline(std::string_view utf8, const QFont& font) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  if (!rawFonts) {
    rawFonts = new QHash<QString, QRawFont>;
    qAddPostRoutine([] {
      delete rawFonts;
      rawFonts = nullptr;
    });
  }
  const QString key = font.key();
  auto raw = rawFonts->find(key);
  if (raw == rawFonts->end()) raw = rawFonts->insert(key, QRawFont::fromFont(font));
  const QFontMetrics metrics(font);
  GlyphOutline outline;
  outline.advance = metrics.horizontalAdvance(text);
  outline.ascent = metrics.ascent();
  const QList<quint32> glyphs = raw->glyphIndexesForString(text);
  if (glyphs.size() == 1 && glyphs.front() != 0) {
    outline.path = raw->pathForGlyph(glyphs.front());
  } else {
    outline.path.addText(0, 0, font, text);
  }
  return outline;
}

}  // namespace dovetta
