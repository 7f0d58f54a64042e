// SPDX-License-Identifier: MIT
// The glyph outlines read at build time, and their lookup.

#include <iterator>
#include <utility>

#include "render/glyph_outlines.h"

namespace dovetta {
namespace {

struct BuiltElement {
  int type;  // QPainterPath::ElementType
  double x, y;
};

struct BuiltOutline {
  std::string_view family;
  int pixels;
  std::string_view text;  // UTF-8
  bool winding;
  int advance, ascent;
  int first, count;  // in kBuiltElements
};

// kBuiltElements and kBuiltOutlines, each ended by an entry that is none.
#include "render/glyph_outlines.inc"

QPainterPath pathOf(const BuiltOutline& o) {
  QPainterPath path;
  if (o.count == 0) return path;  // as the font gives a blank: no element at all
  path.setFillRule(o.winding ? Qt::WindingFill : Qt::OddEvenFill);
  const BuiltElement* e = kBuiltElements + o.first;
  const BuiltElement* end = e + o.count;
  while (e != end) {
    switch (e->type) {
      case QPainterPath::MoveToElement: path.moveTo(e->x, e->y); ++e; break;
      case QPainterPath::LineToElement: path.lineTo(e->x, e->y); ++e; break;
      default:  // a curve: its end point follows its two control points
        path.cubicTo(e[0].x, e[0].y, e[1].x, e[1].y, e[2].x, e[2].y);
        e += 3;
        break;
    }
  }
  return path;
}

}  // namespace

std::optional<GlyphOutline> builtOutline(std::string_view utf8, const QFont& font) {
  const QByteArray family = font.family().toUtf8();
  const std::string_view familyView(family.constData(), static_cast<std::size_t>(family.size()));
  for (auto o = std::begin(kBuiltOutlines); o + 1 != std::end(kBuiltOutlines); ++o) {
    if (o->pixels == font.pixelSize() && o->text == utf8 && o->family == familyView && font.weight() == QFont::Normal &&
        font.style() == QFont::StyleNormal && font.letterSpacing() == 0)
      return GlyphOutline{pathOf(*o), o->advance, o->ascent};
  }
  return std::nullopt;
}

GlyphOutline glyphOutlineOf(std::string_view utf8, const QFont& font) {
  if (auto built = builtOutline(utf8, font)) return *std::move(built);
  return fontOutline(utf8, font);
}

void forEachBuiltOutline(const std::function<void(const QFont&, std::string_view, const GlyphOutline&)>& visit) {
  for (auto o = std::begin(kBuiltOutlines); o + 1 != std::end(kBuiltOutlines); ++o) {
    QFont font(QString::fromUtf8(o->family.data(), static_cast<qsizetype>(o->family.size())));
    font.setPixelSize(o->pixels);
    visit(font, o->text, {pathOf(*o), o->advance, o->ascent});
  }
}

}  // namespace dovetta
