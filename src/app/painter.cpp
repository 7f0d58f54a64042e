#include "app/painter.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "picture/stand_ins.h"

namespace dovetta {
namespace {

// A negative height asks for the em height in pixels, as QFont's pixel size does.
QFont makeFont(std::string_view family, int height) {
  QFont f(QString::fromLatin1(family.data(), static_cast<qsizetype>(family.size())));
  f.setPixelSize(-height);
  return f;
}

// DejaVu Sans covers Greek Extended and the combining diacritics.
QFont standInFont(int pixels) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(pixels);
  return f;
}

QString latin1(std::string_view s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// The ink of shaped text, combining marks included (tightBoundingRect
// leaves them out), relative to the start of the baseline.
QRectF inkOf(const QString& text, const QFont& font) {
  QPainterPath path;
  path.addText(0, 0, font, text);
  return path.boundingRect();
}

// Places a mark so that all its ink lies inside `room`, centred, at the
// largest size up to the caption's own. Where even a small dotted circle
// would not fit, the marks go without it.
QPoint fitInk(const QRect& room, int pixels, QString& text, QFont& font) {
  constexpr int kSmallest = 7;
  const QString alone = text.mid(1);  // without the dotted circle
  const QString candidates[] = {text, alone};
  for (const QString& candidate : candidates) {
    for (int px = pixels; px >= kSmallest; --px) {
      font = standInFont(px);
      const QRectF ink = inkOf(candidate, font);
      const bool last = &candidate == &candidates[1] && px == kSmallest;
      if ((ink.width() <= room.width() && ink.height() <= room.height()) || last) {
        text = candidate;
        return QPointF(room.left() + (room.width() - ink.width()) / 2 - ink.left(),
                       room.top() + (room.height() - ink.height()) / 2 - ink.top())
            .toPoint();
      }
    }
  }
  return room.topLeft();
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

QRegion markedRegion(const Picture& picture) {
  QRegion region;
  for (const Rect& r : picture.dirty()) region += QRect(r.left, r.top, r.width, r.height);
  return region;
}

PicturePainter::PicturePainter(Glyphs glyphs)
    : spionic13_(makeFont(table::kSPIonic, -13)),
      spionic21_(makeFont(table::kSPIonic, -21)),
      sansSerif11_(makeFont(table::kMSSansSerif, -11)) {
  // Qt falls back silently; only the family it really matched tells.
  const bool installed =
      QFontInfo(spionic13_).family().compare(latin1(table::kSPIonic), Qt::CaseInsensitive) == 0;
  standIns_ = glyphs == Glyphs::standIns || (glyphs == Glyphs::detect && !installed);
  sansSerifStandsIn_ =
      QFontInfo(sansSerif11_).family().compare(latin1(table::kMSSansSerif), Qt::CaseInsensitive) != 0;
}

const QFont& PicturePainter::fontFor(const ElementRow& row) const {
  if (row.fontName == table::kMSSansSerif) return sansSerif11_;
  return row.fontHeight == -21 ? spionic21_ : spionic13_;
}

void PicturePainter::paint(QPainter& painter, const Picture& picture, const QRegion& region,
                           const QPalette& palette) const {
  const QColor face = toQColor(clBtnFace, palette);
  for (const QRect& r : region) painter.fillRect(r, face);
  const QRect bounds = region.boundingRect();
  for (std::size_t i = 0; i < kPictureElementCount; ++i) {
    const Element& e = picture[i];
    const Rect& b = e.bounds();
    const QRect box(b.left, b.top, b.width, b.height);
    if (!e.visible || !bounds.intersects(box)) continue;
    // Each element is clipped to its own box and to the region. That is
    // nearly always one rectangle, which the raster engine clips to far
    // faster than to a region of many.
    const QRegion clip = region.intersected(box);
    if (clip.isEmpty()) continue;
    if (clip.rectCount() == 1)
      painter.setClipRect(clip.boundingRect());
    else
      painter.setClipRegion(clip);
    if (e.kind() == Kind::cap) {
      // A 1-pixel black ring on the outermost pixels around the fill.
      painter.fillRect(box, Qt::black);
      painter.fillRect(box.adjusted(1, 1, -1, -1), toQColor(e.colour, palette));
    } else {
      if (!e.row->transparent) painter.fillRect(box, toQColor(e.colour, palette));
      if (!e.caption.empty()) {
        const Laid& laid = laidOut(i, e);
        painter.setFont(laid.font);
        painter.setPen(toQColor(e.fontColour, palette));
        painter.drawStaticText(laid.topLeft, laid.text);
      }
    }
  }
  painter.setClipping(false);
}

const PicturePainter::Laid& PicturePainter::laidOut(std::size_t index, const Element& e) const {
  const quint32 key = static_cast<quint32>(index) << 8 | static_cast<unsigned char>(e.caption.front());
  auto it = laid_.find(key);
  if (it != laid_.end() && it->caption == e.caption) return *it;
  const auto standIn = standIns_ && e.row->fontName == table::kSPIonic && e.caption.size() == 1
                           ? standInFor(e.caption.front())
                           : std::nullopt;
  Laid laid = standIn ? layOutStandIn(e, *standIn) : layOut(e, fitted(e), latin1(e.caption));
  laid.caption = e.caption;
  laid.text.setTextFormat(Qt::PlainText);
  laid.text.setPerformanceHint(QStaticText::AggressiveCaching);
  laid.text.prepare(QTransform(), laid.font);
  return *laid_.insert(key, std::move(laid));
}

// The label's font. The font that stands in for MS Sans Serif runs wider,
// and would cut both ends off the longer legend line; there the letters
// close up a little, as far as 94 %, until the caption fits.
QFont PicturePainter::fitted(const Element& e) const {
  QFont font = fontFor(*e.row);
  if (e.row->fontName != table::kMSSansSerif || !sansSerifStandsIn_) return font;
  const QString text = latin1(e.caption);
  for (int percent = 99; percent >= 94 && QFontMetrics(font).horizontalAdvance(text) > e.bounds().width;
       --percent)
    font.setLetterSpacing(QFont::PercentageSpacing, percent);
  return font;
}

// Centred by advance width, with the top of the line (ascent, internal
// leading included) at the top of the box.
PicturePainter::Laid PicturePainter::layOut(const Element& e, const QFont& font, const QString& text) {
  const Rect& b = e.bounds();
  const int advance = QFontMetrics(font).horizontalAdvance(text);
  return {{}, font, QPoint(b.left + (b.width - advance) / 2, b.top), QStaticText(text)};
}

PicturePainter::Laid PicturePainter::layOutStandIn(const Element& e, const StandIn& standIn) {
  const int pixels = -e.row->fontHeight;
  QString text = QString::fromUtf8(standIn.text.data(), static_cast<qsizetype>(standIn.text.size()));
  if (!standIn.mark) return layOut(e, standInFont(pixels), text);

  // Several glyph labels reach over a neighbouring key; keep the mark on the
  // part of the box that lies on the label's own cap, inside its ring.
  const Rect& b = e.bounds();
  QRect room(b.left, b.top, b.width, b.height);
  const std::size_t cap = keyCapOf(static_cast<std::size_t>(e.row - kElementTable.data()));
  if (cap != kNoIndex) {
    const Rect& c = kElementTable[cap].bounds;
    const QRect inside = room & QRect(c.left + 1, c.top + 1, c.width - 2, c.height - 2);
    if (!inside.isEmpty()) room = inside;
  }
  QFont font;
  const QPoint baseline = fitInk(room, pixels, text, font);
  return {{}, font, baseline - QPoint(0, QFontMetrics(font).ascent()), QStaticText(text)};
}

}  // namespace dovetta
