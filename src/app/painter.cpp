#include "app/painter.h"

#include <QFontMetrics>
#include <QPainter>

namespace dovetta {
namespace {

// A negative height asks for the em height in pixels, as QFont's pixel size does.
QFont makeFont(std::string_view family, int height) {
  QFont f(QString::fromLatin1(family.data(), static_cast<qsizetype>(family.size())));
  f.setPixelSize(-height);
  f.setStyleStrategy(QFont::PreferDefault);
  return f;
}

}  // namespace

QColor toQColor(Colour c, const QPalette& palette) {
  switch (c) {
    case clSilver: return QColor(0xC0, 0xC0, 0xC0);
    case clYellow: return QColor(0xFF, 0xFF, 0x00);
    case clRed: return QColor(0xFF, 0x00, 0x00);
    case clGray: return QColor(0x80, 0x80, 0x80);
    case clWhite: return QColor(0xFF, 0xFF, 0xFF);
    case clBlack: return QColor(0x00, 0x00, 0x00);
    case clBlue: return QColor(0x00, 0x00, 0xFF);
    case clBtnFace: return palette.color(QPalette::Active, QPalette::Button);
    case clWindowText: return palette.color(QPalette::Active, QPalette::WindowText);
  }
  return {};
}

PicturePainter::PicturePainter()
    : spionic13_(makeFont(table::kSPIonic, -13)),
      spionic21_(makeFont(table::kSPIonic, -21)),
      sansSerif11_(makeFont(table::kMSSansSerif, -11)) {}

const QFont& PicturePainter::fontFor(const ElementSpec& spec) const {
  if (spec.fontName == table::kMSSansSerif) return sansSerif11_;
  return spec.fontHeight == -21 ? spionic21_ : spionic13_;
}

void PicturePainter::paint(QPainter& painter, const Picture& picture, const QRegion& region,
                           const QPalette& palette) const {
  painter.save();
  painter.setClipRegion(region);
  const QColor face = toQColor(clBtnFace, palette);
  for (const QRect& r : region) painter.fillRect(r, face);
  const QRect bounds = region.boundingRect();
  for (std::size_t i = 0; i < kPictureElementCount; ++i) {
    const Element& e = picture[i];
    const Rect& b = e.bounds();
    const QRect box(b.left, b.top, b.width, b.height);
    if (!e.visible || !bounds.intersects(box) || !region.intersects(box)) continue;
    if (e.kind() == Kind::cap) {
      // A 1-pixel black ring on the outermost pixels around the fill.
      painter.fillRect(box, Qt::black);
      painter.fillRect(box.adjusted(1, 1, -1, -1), toQColor(e.colour, palette));
    } else {
      drawLabel(painter, e, palette);
    }
  }
  painter.restore();
}

void PicturePainter::drawLabel(QPainter& painter, const Element& e, const QPalette& palette) const {
  const Rect& b = e.bounds();
  const QRect box(b.left, b.top, b.width, b.height);
  if (!e.spec->transparent) painter.fillRect(box, toQColor(e.colour, palette));
  if (e.caption.empty()) return;
  painter.save();
  painter.setClipRect(box, Qt::IntersectClip);
  const QFont& font = fontFor(*e.spec);
  const QFontMetrics metrics(font);
  const QString text = QString::fromLatin1(e.caption.data(), static_cast<qsizetype>(e.caption.size()));
  // Centred by advance width; the top of the line (ascent, internal leading
  // included) at the top of the box.
  const int x = b.left + (b.width - metrics.horizontalAdvance(text)) / 2;
  const int baseline = b.top + metrics.ascent();
  painter.setFont(font);
  painter.setPen(toQColor(e.fontColour, palette));
  painter.drawText(QPoint(x, baseline), text);
  painter.restore();
}

}  // namespace dovetta
