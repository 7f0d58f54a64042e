// SPDX-License-Identifier: MIT
#include "render/painter.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>

#include "picture/layers.h"
#include "picture/stand_ins.h"
#include "render/glyph_outlines.h"
#include "render/text_fit.h"

namespace dovetta {

namespace {

constexpr bool everySPIonicCaptionHasACaptionSize() {
  for (const ElementRow& row : kElementTable)
    if (row.fontName == table::kSPIonic && -row.fontHeight != kCaptionPixels[0] &&
        -row.fontHeight != kCaptionPixels[1])
      return false;
  return true;
}
static_assert(everySPIonicCaptionHasACaptionSize(), "a SPIonic label of a size the painter has no font for");

// A negative height asks for the em height in pixels, as QFont's pixel size does.
QFont makeFont(std::string_view family, int height) {
  QFont f(QString::fromLatin1(family));
  f.setPixelSize(-height);
  return f;
}

// The outline of a mark is widened by this much, in the table's pixels.
constexpr qreal kMarkThickening = 0.6;
// Keeps a mark off its cap's ring.
constexpr qreal kMarkMargin = 1;

// Inside the ring of the cap a label lies on; empty for a label on no cap.
QRect capInterior(std::size_t label) {
  const std::size_t cap = keyCapOf(label);
  return cap == kNoIndex ? QRect() : toQRect(kElementTable[cap].bounds).adjusted(1, 1, -1, -1);
}

// Where a label's ink stays: a pixel inside its box left and right, and a
// pixel clear of its cap's ring all round.
QRect inkRoomOf(std::size_t label) {
  QRect room = toQRect(kElementTable[label].bounds).adjusted(1, 0, -1, 0);
  const QRect interior = capInterior(label);
  if (!interior.isEmpty()) room &= interior.adjusted(1, 1, -1, -1);
  return room;
}

// A glyph label that can show a mark: every SPIonic label but the letters.
bool mayShowMark(const ElementRow& row) {
  return row.kind == Kind::label && row.fontName == table::kSPIonic && !row.caption.empty() &&
         !isLatinLetter(row.caption.front());
}

QString textOf(const StandIn& standIn) {
  return QString::fromUtf8(standIn.text.data(), static_cast<qsizetype>(standIn.text.size()));
}

// The outline of a text, its baseline at 0: for one character, the glyph
// itself.
QPainterPath outlineOf(std::string_view utf8, const QFont& font = markFont()) {
  return glyphOutlineOf(utf8, font).path;
}

// The outline of a text in the mark font, scaled evenly to fit `box` and
// moved so that its ink starts at the origin.
QPainterPath glyphIn(std::string_view utf8, QSizeF box) {
  QPainterPath path = outlineOf(utf8);
  const QRectF ink = path.boundingRect();
  const qreal scale = std::min(box.width() / ink.width(), box.height() / ink.height());
  QTransform t;
  t.scale(scale, scale);
  t.translate(-ink.left(), -ink.top());
  return t.map(path);
}

// A breathing, alone or with its accent, in the units of a cap's inside
// less the margin (14 x 14 at 100 %): the breathing large, the accent
// smaller beside it, on its right, both centred on the middle line.
QPainterPath breathingPath(const StandIn& standIn, QSizeF room) {
  const qreal u = room.height() / 14;
  if (standIn.accent.empty()) return glyphIn(standIn.breathing, QSizeF(8 * u, 13 * u));
  QPainterPath breathing = glyphIn(standIn.breathing, QSizeF(6.5 * u, 13 * u));
  const bool circumflex = standIn.marks & font::kCircumflex;
  QPainterPath accent =
      glyphIn(standIn.accent, circumflex ? QSizeF(7 * u, 6 * u) : QSizeF(6 * u, 10 * u));
  const QRectF b = breathing.boundingRect(), a = accent.boundingRect();
  const qreal high = std::max(b.height(), a.height());
  breathing.translate(0, (high - b.height()) / 2);
  accent.translate(b.width() + 2 * u, (high - a.height()) / 2);
  breathing.addPath(accent);
  return breathing;
}

// The outline of a mark drawn alone, filled and stroked with a pen of
// kMarkThickening so that a thin line such as the macron keeps three
// pixels of ink at 100 %; its ink centred in `room`, or kept to its bottom,
// or stretched across its top.
// A mark's shape, in the size it takes in a room of this height, not yet
// placed; its curves as the font has them.
QPainterPath markShape(const StandIn& standIn, QSizeF inside) {
  QPainterPath path;
  if (!standIn.breathing.empty()) {
    path = breathingPath(standIn, inside);
  } else if (standIn.marks == font::kIotaSubscript) {
    // The iota subscript drawn as the small iota it is, tall enough that it
    // is never taken for the dot below.
    const qreal u = inside.height() / 14;
    path = glyphIn(kIotaSubscriptGlyph, QSizeF(5 * u, 11 * u));
  } else if (standIn.marks == font::kDotBelow) {
    // The dot below, round and full, not the speck of a combining mark.
    const qreal u = inside.height() / 14;
    path.addEllipse(QRectF(0, 0, 3.5 * u, 3.5 * u));
  } else {
    path = outlineOf(standIn.text);
  }
  return path;
}

QPainterPath markOutline(const StandIn& standIn, const QRectF& room) {
  const qreal grow = kMarkThickening / 2;
  const QRectF inside = room.adjusted(kMarkMargin + grow, kMarkMargin + grow, -kMarkMargin - grow,
                                      -kMarkMargin - grow);
  QPainterPath path = markShape(standIn, inside.size());
  // The overline keeps clear of the cap's ring, so that it reads as a line
  // over the letter and not as a thick border.
  const QRectF line = inside.adjusted(2, 2, -2, 0);
  if (standIn.place == Place::across) {
    const qreal wide = path.boundingRect().width();
    path = QTransform::fromScale(line.width() / wide, 1).map(path);
  }
  const QRectF ink = path.boundingRect();
  qreal top = inside.top() + (inside.height() - ink.height()) / 2;
  if (standIn.place == Place::across) top = line.top();
  if (standIn.place == Place::low) top = inside.bottom() - ink.height();
  // The ink's edges on whole pixels, so that a line is sharp at every whole scale.
  const qreal left = std::round(inside.left() - grow + (inside.width() - ink.width()) / 2) + grow;
  path.translate(left - ink.left(), std::round(top - grow) + grow - ink.top());
  return path;
}

// The colour laid over a coverage, premultiplied as the raster engine fills.
QImage coloured(const QImage& coverage, const QColor& colour) {
  QRgb byCoverage[256];
  const QRgb rgb = colour.rgba();
  for (int a = 0; a < 256; ++a)
    byCoverage[a] = qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), qAlpha(rgb) * a / 255));
  QImage image(coverage.size(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(coverage.devicePixelRatio());
  for (int y = 0; y < coverage.height(); ++y) {
    const uchar* in = coverage.constScanLine(y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < coverage.width(); ++x) out[x] = byCoverage[in[x]];
  }
  return image;
}

void fillMark(QPainter& painter, const QPainterPath& outline, const QColor& colour, qreal thickening) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(outline, colour);
  painter.strokePath(outline, QPen(colour, thickening, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setRenderHint(QPainter::Antialiasing, false);
}

// The dieresis for paper: two round dots half their width apart, and an
// accent that goes with it above them, as tall as a dot is wide. The
// font's dots are a third of its dieresis' width, which leaves them specks
// in a key's half.
QPainterPath printedDieresis(const StandIn& standIn) {
  constexpr qreal d = 40;
  QPainterPath path;
  path.addEllipse(QRectF(0, 0, d, d));
  path.addEllipse(QRectF(1.5 * d, 0, d, d));
  const std::string_view accent = standIn.marks & font::kAcute   ? font::spacingForm(font::kAcute)
                                  : standIn.marks & font::kGrave ? font::spacingForm(font::kGrave)
                                                                 : std::string_view();
  if (accent.empty()) return path;
  QPainterPath over = glyphIn(accent, QSizeF(2.5 * d, d));
  over.translate((2.5 * d - over.boundingRect().width()) / 2, 0);
  path.translate(0, 1.3 * d);
  path.addPath(over);
  return path;
}

}  // namespace

QRect toQRect(const Rect& r) { return {r.left, r.top, r.width, r.height}; }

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

PicturePainter::PicturePainter(Glyphs glyphs)
    : spionicSmall_(makeFont(table::kSPIonic, -kCaptionPixels[0])),
      spionicLarge_(makeFont(table::kSPIonic, -kCaptionPixels[1])),
      sansSerif11_(makeFont(table::kMSSansSerif, -11)) {
  // Qt falls back silently, and looking for a fallback costs as much as
  // loading a font. Which of the two fonts are there the font database's
  // list of families tells. Missing, SPIonic is never drawn, and the
  // letters' font stands in for MS Sans Serif.
  const QStringList families = QFontDatabase::families();
  const bool installed = families.contains(QString::fromLatin1(table::kSPIonic), Qt::CaseInsensitive);
  standIns_ = glyphs == Glyphs::standIns || (glyphs == Glyphs::detect && !installed);
  sansSerifStandsIn_ = !families.contains(QString::fromLatin1(table::kMSSansSerif), Qt::CaseInsensitive);
  if (sansSerifStandsIn_) sansSerif11_ = standInFont(11);
  for (std::size_t i = 0; i < kPictureElementCount; ++i) {
    const QRect box = toQRect(kElementTable[i].bounds);
    drawn_[i] = box;
    if (standIns_ && mayShowMark(kElementTable[i])) {
      const QRect interior = capInterior(i);
      drawn_[i] |= interior;
      spread_.push_back({box, interior});
    }
  }
}

QRegion PicturePainter::markedRegion(const Picture& picture) const {
  // A box is often marked several times, once for each property.
  std::vector<QRect> boxes;
  boxes.reserve(picture.dirty().size() * 2);
  for (const Rect& r : picture.dirty()) {
    const QRect box = toQRect(r);
    boxes.push_back(box);
    // A mark drawn across its cap leaves ink outside its label's box.
    for (const auto& [label, cap] : spread_)
      if (label == box) boxes.push_back(cap);
  }
  auto order = [](const QRect& a, const QRect& b) {
    return std::tuple(a.y(), a.x(), a.width(), a.height()) < std::tuple(b.y(), b.x(), b.width(), b.height());
  };
  std::sort(boxes.begin(), boxes.end(), order);
  boxes.erase(std::unique(boxes.begin(), boxes.end()), boxes.end());
  // Unite them in pairs, then the pairs in pairs: adding the boxes one by
  // one to a growing region costs time in the square of their number.
  std::vector<QRegion> parts(boxes.begin(), boxes.end());
  while (parts.size() > 1) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < parts.size(); i += 2)
      parts[kept++] = i + 1 < parts.size() ? parts[i].united(parts[i + 1]) : parts[i];
    parts.resize(kept);
  }
  return parts.empty() ? QRegion() : parts.front();
}

const QFont& PicturePainter::fontFor(const ElementRow& row) const {
  if (row.fontName == table::kMSSansSerif) return sansSerif11_;
  return row.fontHeight == -kCaptionPixels[1] ? spionicLarge_ : spionicSmall_;
}

void PicturePainter::paint(QPainter& painter, const Picture& picture, const QRegion& marked,
                           const QPalette& palette) const {
  // Clipping each element to a region of many boxes (a Shift preview marks
  // 154) costs more than painting the box around them all: that took a
  // preview's repaint to 1.5 times a full paint. Outside the marked boxes
  // nothing has changed, so drawing there again gives the pixels that are
  // there; on a widget the paint event's own clip keeps to the marks anyway.
  constexpr int kFewBoxes = 8;
  const QRegion region = marked.rectCount() > kFewBoxes ? QRegion(marked.boundingRect()) : marked;
  const QColor face = colourOf(clBtnFace, palette);
  for (const QRect& r : region) painter.fillRect(r, face);
  const QRect bounds = region.boundingRect();
  for (std::size_t i = 0; i < kPictureElementCount; ++i) {
    const Element& e = picture[i];
    const QRect box = toQRect(e.bounds());
    if (!e.visible || !bounds.intersects(drawn_[i])) continue;
    if (e.kind() == Kind::cap) {
      if (!clipTo(painter, region, box)) continue;
      drawCap(painter, box, colourOf(e.colour, palette));
    } else {
      if (!e.row->transparent && clipTo(painter, region, box))
        painter.fillRect(box, colourOf(e.colour, palette));
      if (e.caption.empty()) continue;
      Laid& laid = laidOut(i, e);
      if (!clipTo(painter, region, laid.room)) continue;
      drawLabel(painter, laid, colourOf(e.fontColour, palette));
    }
  }
  painter.setClipping(false);
}

// A black ring on the outermost pixels around the fill: a pixel of the
// table wide, and at a fractional scale the whole device pixels under it,
// so that every ring is as wide as the others (at 150 % a pixel of the
// screen each, where rounding each edge alone gave one or two). Whatever
// is drawn inside the ring in the table's pixels starts at or past the
// ring's inner edge, since a pixel of the table is at least one of the
// screen.
void PicturePainter::drawCap(QPainter& painter, const QRect& box, const QColor& fill) {
  const QTransform& toDevice = painter.deviceTransform();
  const qreal ratio = toDevice.m11();
  if (toDevice.type() > QTransform::TxScale || toDevice.m22() != ratio || ratio == std::floor(ratio)) {
    painter.fillRect(box, Qt::black);
    painter.fillRect(box.adjusted(1, 1, -1, -1), fill);
    return;
  }
  // Each edge rounded to the nearest device pixel, half up, as the raster
  // engine rounds a rectangle's fill and clip.
  const QRectF on = toDevice.mapRect(QRectF(box));
  auto edge = [](qreal at) { return std::floor(at + 0.5); };
  const QRectF whole(QPointF(edge(on.left()), edge(on.top())), QPointF(edge(on.right()), edge(on.bottom())));
  const qreal ring = std::max<qreal>(1, std::floor(ratio));
  const QTransform fromDevice = toDevice.inverted();
  painter.fillRect(fromDevice.mapRect(whole), Qt::black);
  painter.fillRect(fromDevice.mapRect(whole.adjusted(ring, ring, -ring, -ring)), fill);
}

// A raster painter on a widget or pixmap, not scaled nor turned.
bool PicturePainter::onScreen(QPainter& painter) {
  const int device = painter.device()->devType();
  return (device == QInternal::Widget || device == QInternal::Pixmap) && painter.paintEngine() &&
         painter.paintEngine()->type() == QPaintEngine::Raster &&
         painter.worldTransform().type() <= QTransform::TxTranslate;
}

// On screen an outline is filled once at the screen's resolution, and
// its coverage kept in the label's colour, which is far cheaper to copy
// than the outline is to fill; a text is drawn as a text, as this desktop
// draws text. Anywhere else (an image, a printer, an SVG) and under any
// scaling, an outline is drawn itself, so that a finer resolution gives a
// finer mark.
void PicturePainter::drawLabel(QPainter& painter, Laid& laid, const QColor& colour) {
  if (!laid.outlined()) return drawText(painter, laid, colour);
  if (!onScreen(painter)) return fillMark(painter, laid.path(), colour, laid.thickening);
  const qreal dpr = painter.device()->devicePixelRatioF();
  if (laid.coverageRatio != dpr) {
    laid.coverageRatio = dpr;
    laid.coverage = coverageOf(laid, dpr);
    laid.drawn = QImage();
  }
  if (laid.drawn.isNull() || laid.drawnColour != colour) {
    laid.drawn = coloured(laid.coverage, colour);
    laid.drawnColour = colour;
  }
  painter.drawImage(laid.room.topLeft(), laid.drawn);
}

void PicturePainter::drawText(QPainter& painter, Laid& laid, const QColor& colour) {
  prepare(laid);
  painter.setFont(laid.font);
  painter.setPen(colour);
  painter.drawStaticText(*laid.topLeft, laid.shaped);
}

// The text measured and shaped: centred by advance width, with the top of
// the line (ascent, internal leading included) at the top of the box; or,
// where its ink must stay whole in a room, fitted there by its ink.
void PicturePainter::prepare(Laid& laid) {
  if (laid.topLeft) return;
  if (!laid.inkRoom.isEmpty()) {
    // The font that stands in for MS Sans Serif runs wider, and would cut
    // both ends off the longer legend line; there the letters close up a
    // little, as far as 94 %, then the size steps down until the caption
    // fits. A stand-in letter only steps down.
    const int natural = laid.font.pixelSize();
    QRect ink;
    laid.font = fittedInk(laid.font, laid.text, laid.inkRoom.size(),
                          {.smallestPixels = std::max(6, natural * 2 / 3), .tightestSpacing = laid.fit ? 94 : 100}, &ink);
    const QRect& in = laid.inkRoom;
    int y = laid.room.top();
    if (y + ink.top() < in.top()) y = in.top() - ink.top();
    if (y + ink.bottom() > in.bottom()) y = in.bottom() - ink.bottom();
    laid.topLeft = QPoint(in.left() + (in.width() - ink.width()) / 2 - ink.left(), y);
  } else {
    const int advance = QFontMetrics(laid.font).horizontalAdvance(laid.text);
    laid.topLeft = QPoint(laid.room.left() + (laid.room.width() - advance) / 2, laid.room.top());
  }
  laid.shaped = QStaticText(laid.text);
  laid.shaped.setTextFormat(Qt::PlainText);
  laid.shaped.setPerformanceHint(QStaticText::AggressiveCaching);
  laid.shaped.prepare(QTransform(), laid.font);
}

// An outline as drawLabel fills it, in black on nothing: each pixel's coverage.
QImage PicturePainter::coverageOf(Laid& laid, qreal ratio) {
  QImage coverage(laid.room.size() * ratio, QImage::Format_Alpha8);
  coverage.setDevicePixelRatio(ratio);
  coverage.fill(0);
  QPainter p(&coverage);
  p.translate(-laid.room.topLeft());
  fillMark(p, laid.path(), Qt::black, laid.thickening);
  return coverage;
}

// Each element is clipped to its own box and to the region. That is nearly
// always one rectangle, which the raster engine clips to far faster than to
// a region of many. False when nothing of the box is to be drawn.
bool PicturePainter::clipTo(QPainter& painter, const QRegion& region, const QRect& box) {
  const QRegion clip = region.intersected(box);
  if (clip.isEmpty()) return false;
  if (clip.rectCount() == 1)
    painter.setClipRect(clip.boundingRect());
  else
    painter.setClipRegion(clip);
  return true;
}

PicturePainter::Laid& PicturePainter::laidOut(std::size_t index, const Element& e) const {
  const quint32 key = static_cast<quint32>(index) << 8 | static_cast<unsigned char>(e.caption.front());
  auto it = laid_.find(key);
  if (it != laid_.end() && it->caption == e.caption) return *it;
  const auto standIn = standIns_ && e.row->fontName == table::kSPIonic && e.caption.size() == 1
                           ? standInFor(e.caption.front())
                           : std::nullopt;
  Laid laid = standIn ? layOutStandIn(e, *standIn) : layOut(e, fontFor(*e.row), QString::fromLatin1(e.caption));
  laid.fit = !standIn && e.row->fontName == table::kMSSansSerif && sansSerifStandsIn_;
  // A font that stands in has other metrics than the box was cut for: its
  // ink is kept a pixel inside the box, and off the cap's ring.
  if (laid.fit || (standIn && !laid.outlined())) laid.inkRoom = inkRoomOf(index);
  laid.caption = e.caption;
  return *laid_.insert(key, std::move(laid));
}

PicturePainter::Laid PicturePainter::layOut(const Element& e, const QFont& font, const QString& text) {
  Laid laid;
  laid.font = font;
  laid.text = text;
  laid.room = toQRect(e.bounds());
  return laid;
}

// A mark's box was cut to the legacy font's metrics, which no stand-in
// shares, so the mark takes the whole inside of its own cap instead.
// Letters keep the rules of their box.
PicturePainter::Laid PicturePainter::layOutStandIn(const Element& e, const StandIn& standIn) {
  if (!standIn.mark && !standIn.heavy) return layOut(e, standInFont(-e.row->fontHeight), textOf(standIn));
  QRect room = capInterior(static_cast<std::size_t>(e.row - kElementTable.data()));
  const QRect box = toQRect(e.bounds());
  if (room.isEmpty()) room = box;
  Laid laid;
  laid.room = room;
  if (standIn.mark) {
    laid.font = markFont();
    laid.thickening = kMarkThickening;
    laid.makeOutline = [standIn, room = QRectF(room)] { return markOutline(standIn, room); };
    return laid;
  }
  // A size larger and thickened, on the letters' baseline, free to use
  // the cap's inside: an outline of the letters' own font, which needs no
  // font of its own.
  laid.font = standInFont(-e.row->fontHeight);
  laid.thickening = 1;
  laid.makeOutline = [box, room, font = laid.font, text = standIn.text, grow = laid.thickening / 2] {
    constexpr qreal kHeavier = 1.3;
    const GlyphOutline outline = glyphOutlineOf(text, font);
    QPainterPath path = QTransform::fromScale(kHeavier, kHeavier).map(outline.path);
    const qreal advance = outline.advance * kHeavier;
    path.translate(std::round(box.left() + (box.width() - advance) / 2), box.top() + outline.ascent);
    // The ink, stroke and antialiased edge included, a pixel clear of the
    // ring: a sign too long for the cap (the dash) is made smaller about
    // its middle, one that hangs low (sampi) moves up.
    const QRectF clear = QRectF(room).adjusted(1 + grow + 0.5, 1 + grow + 0.5, -1 - grow - 0.5, -1 - grow - 0.5);
    const QRectF ink = path.boundingRect();
    const qreal s = std::min({1.0, clear.width() / ink.width(), clear.height() / ink.height()});
    if (s < 1) {
      const QPointF middle = ink.center();
      path = QTransform::fromTranslate(middle.x(), middle.y()).scale(s, s).translate(-middle.x(), -middle.y()).map(path);
    }
    const QRectF fitted = path.boundingRect();
    const qreal dx = fitted.left() < clear.left() ? clear.left() - fitted.left()
                     : fitted.right() > clear.right() ? clear.right() - fitted.right() : 0;
    const qreal dy = fitted.top() < clear.top() ? clear.top() - fitted.top()
                     : fitted.bottom() > clear.bottom() ? clear.bottom() - fitted.bottom() : 0;
    path.translate(dx, dy);
    return path;
  };
  return laid;
}

// Printed in black and white, yellow goes white and red a light grey; the
// chart tells narrow from wide in print too.
QColor PicturePainter::colourOf(Colour c, const QPalette& palette) const {
  if (monochrome_ && c == clYellow) return QColor(0xFF, 0xFF, 0xFF);
  if (monochrome_ && c == clRed) return QColor(0xD8, 0xD8, 0xD8);
  return toQColor(c, palette);
}

// The glyph as outlines, so that a PDF, an SVG or an image of any
// resolution draws it sharp and no reader needs a font: a mark filling the
// box as far as its aspect lets it, at its place there; any other glyph on
// a baseline, an em as high as the box, smaller only where its ink would
// leave the box.
QPainterPath PicturePainter::glyphOutline(char code, const QRectF& box) const {
  const auto standIn = standIns_ ? standInFor(code) : std::nullopt;
  const font::FontCode* fontCode = font::fontCode(static_cast<unsigned char>(code));
  const bool mark = standIn ? standIn->mark : fontCode && fontCode->kind == font::Kind::mark;
  const Place place = standIn ? standIn->place : fontCode ? fontCode->place : Place::middle;
  QPainterPath path;
  if (standIn && standIn->mark && (standIn->marks & font::kDieresis)) {
    path = printedDieresis(*standIn);
  } else if (standIn && standIn->mark) {
    // Its curves kept, for a page of any resolution: no widening, which
    // would flatten them, since on paper no stroke is thinner than a pixel.
    path = markShape(*standIn, QSizeF(140, 140));
  } else {
    QFont font = standIn ? standInFont(100) : spionicLarge_;
    font.setPixelSize(100);
    const QString text = standIn ? textOf(*standIn) : QString(QChar::fromLatin1(code));
    path.addText(0, 0, font, text);
    if (!mark) {
      // On the baseline that centres the capitals' height in the box.
      const qreal em = box.height();
      const qreal capHeight = QFontMetricsF(font).capHeight() * em / 100;
      path = QTransform::fromScale(em / 100, em / 100).map(path);
      const QRectF ink = path.boundingRect();
      qreal s = 1;
      if (ink.width() > box.width()) s = box.width() / ink.width();
      if (ink.height() > box.height()) s = std::min(s, box.height() / ink.height());
      path = QTransform::fromScale(s, s).map(path);
      const QRectF fitted = path.boundingRect();
      qreal y = box.center().y() + capHeight * s / 2;
      // Kept inside the box: a descender or an ascender moves the line.
      y = std::clamp(y, box.top() - fitted.top(), box.bottom() - fitted.bottom());
      path.translate(box.center().x() - fitted.center().x(), y);
      return path;
    }
  }
  const QRectF ink = path.boundingRect();
  if (ink.isEmpty()) return {};
  // A line (the macron, the overline) takes the box's length and
  // thickness, its ends rounded as the window's thickened stroke has them.
  if (standIn && (standIn->marks & (font::kMacron | font::kOverline))) {
    QPainterPath bar;
    const qreal r = std::min(box.width(), box.height()) / 2;
    bar.addRoundedRect(box, r, r);
    return bar;
  }
  const qreal s = std::min(box.width() / ink.width(), box.height() / ink.height());
  path = QTransform::fromScale(s, s).map(path);
  const QRectF fitted = path.boundingRect();
  qreal y = box.center().y() - fitted.center().y();
  if (place == Place::low) y = box.bottom() - fitted.bottom();
  if (place == Place::across) y = box.top() - fitted.top();
  path.translate(box.center().x() - fitted.center().x(), y);
  return path;
}

void PicturePainter::drawGlyph(QPainter& painter, char code, const QRectF& box, const QColor& colour) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(glyphOutline(code, box), colour);
  painter.restore();
}

}  // namespace dovetta
