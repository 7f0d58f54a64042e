// SPDX-License-Identifier: MIT
#include "render/glyph_outlines.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QRawFont>

namespace dovetta {

namespace {

// Where DejaVu Sans is missing, Qt's own fallback may be the first font
// fontconfig sorts, a monospaced one as like as not, and even the
// desktop's sans-serif alias can name one: no spacing rule would fit the
// legend in that. So the next family is the desktop's sans-serif where it
// is proportional, else a proportional family that writes Greek, a sans
// before any other.
QString proportionalSansSerif() {
  QFont probe(QStringLiteral("sans-serif"));
  probe.setStyleHint(QFont::SansSerif);
  const QString desktop = QFontInfo(probe).family();
  if (!QFontDatabase::isFixedPitch(desktop)) return desktop;
  QString anyGreek;
  for (const QString& family : QFontDatabase::families(QFontDatabase::Greek)) {
    if (QFontDatabase::isFixedPitch(family) || QFontDatabase::isPrivateFamily(family)) continue;
    if (family.contains(QStringLiteral("Sans"), Qt::CaseInsensitive)) return family;
    if (anyGreek.isEmpty()) anyGreek = family;
  }
  return anyGreek.isEmpty() ? desktop : anyGreek;
}

// The families to ask for, looked up once: asking the font database is
// slower than laying out a caption.
QStringList familiesFor(const QString& family) {
  if (QFontDatabase::hasFamily(family)) return {family};
  return {family, proportionalSansSerif()};
}

QFont familyOrLike(const QStringList& families, QFont::StyleHint hint, int pixels) {
  QFont f(families.front());
  f.setStyleHint(hint);
  if (families.size() > 1) f.setFamilies(families);
  f.setPixelSize(pixels);
  return f;
}

}  // namespace

QFont standInFont(int pixels) {
  static const QStringList families = familiesFor(QStringLiteral("DejaVu Sans"));
  return familyOrLike(families, QFont::SansSerif, pixels);
}

QFont markFont() {
  static const QStringList families = familiesFor(QStringLiteral("DejaVu Serif"));
  return familyOrLike(families, QFont::Serif, kMarkPixels);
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
