// SPDX-License-Identifier: MIT
#include "chart/chart.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <tuple>

#include <QBuffer>
#include <QColorSpace>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include "font/font_map.h"
#include "picture/descriptions.h"
#include "picture/picture.h"
#include "render/painter.h"

namespace dovetta::chart {
namespace {

constexpr double kMargin = 28;
constexpr double kTitle = 22;
constexpr double kCapGap = 2.5;       // between two caps
constexpr double kRowPitch = 46;      // caps 43.5 points high, 15 mm
constexpr double kRing = 0.8;
constexpr double kTag = 7.5;          // the corner that holds "n" or "w"
constexpr double kTagWidth = 8;
constexpr double kTagGap = 2.8;       // between a tag and its glyph, 1 mm
constexpr double kMarkInk = 14;       // a mark's larger side, on a cap and in the table, 4.9 mm
constexpr double kSmallestPart = 7.4; // no piece of a mark smaller, 2.6 mm
constexpr double kKeyLine = 12.5;     // a line of the key to the page
constexpr double kFooter = 12;

// A keyboard of the United States layout, the four rows that type: each key
// by the two characters it types, unshifted and shifted, or by its name,
// with its width in keys.
struct KeyRow {
  const char* name;
  double units;
  char lower;
  char upper;
};
constexpr KeyRow kRows[4][16] = {
    {{nullptr, 1, '`', '~'}, {nullptr, 1, '1', '!'}, {nullptr, 1, '2', '@'}, {nullptr, 1, '3', '#'},
     {nullptr, 1, '4', '$'}, {nullptr, 1, '5', '%'}, {nullptr, 1, '6', '^'}, {nullptr, 1, '7', '&'},
     {nullptr, 1, '8', '*'}, {nullptr, 1, '9', '('}, {nullptr, 1, '0', ')'}, {nullptr, 1, '-', '_'},
     {nullptr, 1, '=', '+'}, {"Backspace", 2, 0, 0}},
    {{"Tab", 1.5, 0, 0}, {nullptr, 1, 'q', 'Q'}, {nullptr, 1, 'w', 'W'}, {nullptr, 1, 'e', 'E'},
     {nullptr, 1, 'r', 'R'}, {nullptr, 1, 't', 'T'}, {nullptr, 1, 'y', 'Y'}, {nullptr, 1, 'u', 'U'},
     {nullptr, 1, 'i', 'I'}, {nullptr, 1, 'o', 'O'}, {nullptr, 1, 'p', 'P'}, {nullptr, 1, '[', '{'},
     {nullptr, 1, ']', '}'}, {nullptr, 1.5, '\\', '|'}},
    {{"Caps Lock", 1.75, 0, 0}, {nullptr, 1, 'a', 'A'}, {nullptr, 1, 's', 'S'}, {nullptr, 1, 'd', 'D'},
     {nullptr, 1, 'f', 'F'}, {nullptr, 1, 'g', 'G'}, {nullptr, 1, 'h', 'H'}, {nullptr, 1, 'j', 'J'},
     {nullptr, 1, 'k', 'K'}, {nullptr, 1, 'l', 'L'}, {nullptr, 1, ';', ':'}, {nullptr, 1, '\'', '"'},
     {"Enter", 2.25, 0, 0}},
    {{"Shift", 2.25, 0, 0}, {nullptr, 1, 'z', 'Z'}, {nullptr, 1, 'x', 'X'}, {nullptr, 1, 'c', 'C'},
     {nullptr, 1, 'v', 'V'}, {nullptr, 1, 'b', 'B'}, {nullptr, 1, 'n', 'N'}, {nullptr, 1, 'm', 'M'},
     {nullptr, 1, ',', '<'}, {nullptr, 1, '.', '>'}, {nullptr, 1, '/', '?'}, {"Shift", 2.75, 0, 0}},
};
constexpr double kRowUnits = 15;

// Which letters take which form, as the yellow and red caps mean it.
constexpr auto kNarrowLetters = u"\u03B9 \u03C1 \u03B5 \u03BF";  // ι ρ ε ο
constexpr auto kWideLetters = u"\u03B1 \u03B7 \u03C5 \u03C9";    // α η υ ω

const font::FontCode* codeOf(char c) { return c ? font::fontCode(static_cast<unsigned char>(c)) : nullptr; }

font::Width widthOf(char c) {
  const font::FontCode* f = codeOf(c);
  return f && f->kind == font::Kind::mark ? f->width : font::Width::none;
}

// A half holds a tag only where its key gives a narrow or a wide mark.
Half halfFor(char code, const QRectF& area, bool upper) {
  Half h;
  h.code = code;
  h.area = area;
  const bool letter = codeOf(code) && codeOf(code)->kind == font::Kind::letter;
  const QRectF inside = area.adjusted(2, letter ? 1 : 1.5, -2, letter ? -1 : -1.5);
  if (widthOf(code) == font::Width::none) {
    h.glyph = inside;
    return h;
  }
  // The tag in the cap's outer corner, the glyph beside it with a gap
  // between them, so that the mark keeps the half's whole height.
  h.tag = upper ? QRectF(area.right() - kTagWidth - 1, area.top() + 0.8, kTagWidth, kTag)
                : QRectF(area.right() - kTagWidth - 1, area.bottom() - 0.8 - kTag, kTagWidth, kTag);
  h.glyph = QRectF(inside.left(), inside.top(), h.tag.left() - kTagGap - inside.left(), inside.height());
  return h;
}

// One row of the table: a mark, and the keys that give it.
struct MarkRow {
  std::string_view name;
  std::uint16_t marks = 0;
  std::string narrow, wide, both;  // the keys, in the font's order
  QString remark;                  // what the key's description says beyond the mark, for display
};

// In the order a reader looks for a mark: a breathing, an accent, the two
// together, then the dieresis with or without an accent, the iota
// subscript, the macron, the overline and the dot below.
auto readingOrder(std::uint16_t marks) {
  using namespace font;
  const int breathing = marks & kSmooth ? 1 : marks & kRough ? 2 : 0;
  const int accent = marks & kAcute ? 1 : marks & kGrave ? 2 : marks & kCircumflex ? 3 : 0;
  const int other = marks & kIotaSubscript ? 1 : marks & kMacron ? 2 : marks & kOverline ? 3 : marks & kDotBelow ? 4 : 0;
  const int group = other ? 3 : marks & kDieresis ? 2 : breathing && accent ? 1 : 0;
  return std::tuple(group, other, breathing == 0, breathing, accent);
}

// The descriptions' long parts in both symbol layers, for the remarks a
// key's description adds after its mark: "(uncertainty)".
QString remarkFor(char code, std::string_view name) {
  static const std::vector<std::string> hints = [] {
    std::vector<std::string> all;
    Picture picture;
    AssignFixedHints(picture);
    for (bool shifted : {false, true}) {
      SetSymbolHints(picture, shifted);
      for (std::size_t i = 0; i < kPictureElementCount; ++i) all.emplace_back(longPart(picture[i].hint));
    }
    return all;
  }();
  const std::string start = std::string(" ") + code + " Key | " + std::string(name) + " | ";
  for (const std::string& hint : hints)
    if (hint.starts_with(start)) return QString::fromStdString(hint.substr(start.size()));
  return {};
}

std::vector<MarkRow> markRows() {
  std::vector<MarkRow> rows;
  for (const font::FontCode& f : font::fontCodes()) {
    if (f.kind != font::Kind::mark) continue;
    auto row = std::find_if(rows.begin(), rows.end(), [&](const MarkRow& r) { return r.name == f.name; });
    if (row == rows.end()) row = rows.insert(rows.end(), MarkRow{f.name, f.marks, {}, {}, {}, {}});
    (f.width == font::Width::narrow ? row->narrow : f.width == font::Width::wide ? row->wide : row->both) += f.code;
    if (f.width == font::Width::none && row->remark.isEmpty()) row->remark = remarkFor(f.code, f.name);
    // The two bars look alike but for where they stand, which the row says.
    if (f.marks & font::kMacron) row->remark = QStringLiteral("(short bar at mid height)");
    if (f.marks & font::kOverline) row->remark = QStringLiteral("(long bar on top)");
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const MarkRow& a, const MarkRow& b) { return readingOrder(a.marks) < readingOrder(b.marks); });
  return rows;
}

QFont sans(int pixels, bool bold = false) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(pixels);
  f.setBold(bold);
  // No ligatures, so that "circumflex" is copied and found in the PDF as it
  // is spelt, not with an "fl" ligature.
  f.setStyleStrategy(QFont::PreferNoShaping);
  return f;
}

// The page's colours: the window's yellow, its silver and a lighter red,
// so that a colour page printed in grey keeps its black marks at more
// than 4.5 : 1 against every cap (the window's pure red goes to a grey
// near 90 of 255, under 3 : 1) and the yellow caps far lighter than the
// red ones. For black-and-white printers white, a light grey and a darker
// grey, steps of more than 60 apart, with the tags saying which is which.
struct Palette {
  QColor plain, narrow, wide;
};
Palette paletteFor(bool mono) {
  if (mono) return {QColor(0xC0, 0xC0, 0xC0), QColor(0xFF, 0xFF, 0xFF), QColor(0x80, 0x80, 0x80)};
  return {QColor(0xC0, 0xC0, 0xC0), QColor(0xFF, 0xFF, 0x00), QColor(0xFF, 0x60, 0x60)};
}
QColor fillOf(const Palette& palette, font::Width width) {
  return width == font::Width::narrow ? palette.narrow : width == font::Width::wide ? palette.wide : palette.plain;
}

// Draws text as text into a PDF, where it can be found and copied, and as
// outlines everywhere else, so that an SVG needs no installed font. Both
// place it alike, by the font's metrics.
class Writer {
 public:
  Writer(QPainter& painter) : painter_(painter) {
    const QPaintEngine* engine = painter.paintEngine();
    asText_ = engine && engine->type() == QPaintEngine::Pdf;
  }
  // Qt::AlignBaseline: centred by the small letters' height instead of
  // the line's. Returns the advance width.
  double text(const QRectF& box, int flags, const QString& s, const QFont& font, const QColor& colour = Qt::black) {
    const QFontMetricsF m(font);
    const double width = m.horizontalAdvance(s);
    double x = box.left();
    if (flags & Qt::AlignHCenter) x = box.center().x() - width / 2;
    if (flags & Qt::AlignRight) x = box.right() - width;
    double y = box.center().y() + (flags & Qt::AlignBaseline ? m.xHeight() : m.ascent() - m.descent()) / 2;
    if (flags & Qt::AlignTop) y = box.top() + m.ascent();
    if (flags & Qt::AlignBottom) y = box.bottom() - m.descent();
    // On whole points: a PDF's text lands there whatever it is given, and
    // the outlines must land with it.
    x = std::round(x);
    y = std::round(y);
    if (asText_) {
      painter_.setFont(font);
      painter_.setPen(colour);
      painter_.drawText(QPointF(x, y), s);
    } else {
      QPainterPath path;
      path.addText(QPointF(x, y), font, s);
      painter_.fillPath(path, colour);
    }
    return width;
  }

 private:
  QPainter& painter_;
  bool asText_ = false;
};

// The larger side of the smallest separate piece of a mark's ink (a dot of
// the dieresis, the accent beside a breathing), as a share of the larger
// side of the whole mark.
double smallestPartShare(const QPainterPath& path) {
  const QRectF whole = path.boundingRect();
  const double size = std::max(whole.width(), whole.height());
  if (size <= 0) return 1;
  std::vector<QRectF> pieces;
  for (const QPolygonF& contour : path.toSubpathPolygons()) pieces.push_back(contour.boundingRect());
  double smallest = 1;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // A counter or an inner contour lies within another piece.
    bool inner = false;
    for (std::size_t j = 0; j < pieces.size() && !inner; ++j) inner = j != i && pieces[j].contains(pieces[i]);
    if (!inner) smallest = std::min(smallest, std::max(pieces[i].width(), pieces[i].height()) / size);
  }
  return smallest;
}

// Every mark as large as the others, whatever its shape, so that a dot
// below or a breathing reads from across the desk as well as a dieresis
// does: its larger side kMarkInk, or more where a piece of it would be
// smaller than kSmallestPart. A line stays a line, as thick as a bold
// stroke: the overline high and across the room, the macron at mid height
// and shorter, as the window draws them.
QRectF markBox(const PicturePainter& glyphs, const font::FontCode& mark, const QRectF& room) {
  // On whole points, so that every reader draws its edges alike.
  const double thick = 4;
  if (mark.marks & font::kOverline) return {room.left(), std::round(room.top() + 1), room.width(), thick};
  if (mark.marks & font::kMacron)
    return {room.center().x() - room.width() * 0.3, std::round(room.center().y() - thick / 2), room.width() * 0.6, thick};
  const double share = smallestPartShare(glyphs.glyphOutline(mark.code, QRectF(0, 0, 100, 100)));
  const double side = std::max(kMarkInk, kSmallestPart / share);
  const double width = std::min(side, room.width()), height = std::min(side, room.height());
  if (mark.place == Place::low)
    return {room.center().x() - width / 2, room.bottom() - height, width, height};
  return {room.center().x() - width / 2, room.center().y() - height / 2, width, height};
}

// A cap as printed: its two halves in the colours of their marks, the
// glyphs, in mono the tags, and a ring.
void paintCap(QPainter& painter, Writer& writer, const PicturePainter& glyphs, const Cap& cap, const Palette& palette,
              bool mono) {
  QPainterPath outline;
  outline.addRoundedRect(cap.bounds, 2.5, 2.5);
  const QRectF upperRect(cap.bounds.left(), cap.bounds.top(), cap.bounds.width(), cap.bounds.height() / 2);
  // The upper half over the whole, so that no seam shows where they meet.
  painter.fillPath(outline, fillOf(palette, widthOf(cap.lower.code)));
  QPainterPath upper;
  upper.addRect(upperRect);
  painter.fillPath(outline.intersected(upper), fillOf(palette, widthOf(cap.upper.code)));
  painter.setPen(QPen(Qt::black, kRing));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(outline);
  if (!cap.name.isEmpty()) {
    writer.text(cap.bounds.adjusted(3, 0, -3, -3), Qt::AlignLeft | Qt::AlignBottom, cap.name, sans(8));
    return;
  }
  for (const Half* half : {&cap.lower, &cap.upper}) {
    const font::FontCode* f = codeOf(half->code);
    if (!f) continue;
    if (f->kind == font::Kind::carrier) {
      writer.text(half->glyph, Qt::AlignCenter, QStringLiteral("HB"), sans(11, true));
    } else if (f->kind == font::Kind::mark) {
      glyphs.drawGlyph(painter, half->code, markBox(glyphs, *f, half->glyph), Qt::black);
    } else {
      glyphs.drawGlyph(painter, half->code, half->glyph, Qt::black);
    }
    if (mono && f->width != font::Width::none && !half->tag.isEmpty())
      writer.text(half->tag, Qt::AlignHCenter | Qt::AlignBaseline, f->width == font::Width::narrow ? QStringLiteral("n") : QStringLiteral("w"),
                  sans(8));
  }
}

// A key of the table: the character on a chip of its cap's colour.
double paintKeyChips(QPainter& painter, Writer& writer, const std::string& keys, double x, const QRectF& row,
                     const QColor& fill) {
  for (char key : keys) {
    const QRectF chip(x, row.top() + 3, 20, row.height() - 6);
    painter.setPen(QPen(Qt::black, 0.6));
    painter.setBrush(fill);
    painter.drawRoundedRect(chip, 2, 2);
    writer.text(chip, Qt::AlignCenter, QString(QChar::fromLatin1(key)), sans(12, true));
    x += 26;
  }
  return x;
}

}  // namespace

Paper defaultPaper() {
  return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? Paper::letter : Paper::a4;
}

Layout layoutFor(Paper paper) {
  Layout l;
  l.page = QPageSize(paper == Paper::letter ? QPageSize::Letter : QPageSize::A4).size(QPageSize::Point);
  const double width = l.page.width() - 2 * kMargin;
  const double unit = width / kRowUnits;
  l.keyboard = QRectF(kMargin, kMargin + kTitle, width, 4 * kRowPitch);
  for (int r = 0; r < 4; ++r) {
    double x = l.keyboard.left();
    for (const KeyRow& k : kRows[r]) {
      if (k.units == 0) break;
      Cap cap;
      cap.bounds = QRectF(x + kCapGap / 2, l.keyboard.top() + r * kRowPitch + kCapGap / 2, k.units * unit - kCapGap,
                          kRowPitch - kCapGap);
      x += k.units * unit;
      if (k.name) {
        cap.name = QString::fromLatin1(k.name);
      } else {
        const QRectF inside = cap.bounds.adjusted(kRing, kRing, -kRing, -kRing);
        const double middle = inside.center().y();
        cap.upper = halfFor(k.upper, QRectF(inside.left(), inside.top(), inside.width(), middle - inside.top()), true);
        cap.lower = halfFor(k.lower, QRectF(inside.left(), middle, inside.width(), inside.bottom() - middle), false);
      }
      l.caps.push_back(cap);
    }
  }
  // A line under the keyboard, the legend and three lines of notes.
  l.key = QRectF(kMargin, l.keyboard.bottom() + 4, width, 5 * kKeyLine + 8);
  const double top = l.key.bottom() + 8;
  const double bottom = l.page.height() - kMargin - kFooter - 6;
  const std::size_t rows = markRows().size();
  l.rowHeight = std::min(24.0, (bottom - top - 16) / static_cast<double>(rows));
  l.table = QRectF(kMargin, top, width, 16 + l.rowHeight * static_cast<double>(rows));
  return l;
}

void paintPage(QPainter& painter, const Options& options) {
  const Layout l = layoutFor(options.paper);
  const Palette palette = paletteFor(options.mono);
  const PicturePainter glyphs;
  Writer writer(painter);
  painter.fillRect(QRectF(QPointF(0, 0), l.page), Qt::white);
  painter.setRenderHint(QPainter::Antialiasing);

  writer.text(QRectF(kMargin, kMargin, l.page.width() - 2 * kMargin, kTitle), Qt::AlignLeft | Qt::AlignTop,
              QStringLiteral("SPIonic keyboard layout"), sans(17, true));
  writer.text(QRectF(kMargin, kMargin, l.page.width() - 2 * kMargin, kTitle), Qt::AlignRight | Qt::AlignTop,
              QStringLiteral("lower half: the key alone \u00B7 upper half: with Shift"), sans(9));
  for (const Cap& cap : l.caps) paintCap(painter, writer, glyphs, cap, palette, options.mono);

  // The key to the page.
  double y = l.key.top();
  const QFont note = sans(9);
  auto line = [&](const QString& text) {
    writer.text(QRectF(l.key.left(), y, l.key.width(), kKeyLine), Qt::AlignLeft | Qt::AlignVCenter, text, note);
    y += kKeyLine;
  };
  line(QStringLiteral("Caps Lock gives the capitals and leaves the symbol keys alone."));
  y += 4;
  {
    // The legend: a swatch of each cap colour, and what it means.
    double x = l.key.left();
    struct Entry { QColor fill; const char* tag; QString text; };
    const QString narrow = QStringLiteral("marks for narrow letters (%1)").arg(QString::fromUtf16(kNarrowLetters));
    const QString wide = QStringLiteral("marks for wide letters (%1)").arg(QString::fromUtf16(kWideLetters));
    const Entry entries[] = {
        {palette.narrow, "n", (options.mono ? QStringLiteral("n: ") : QStringLiteral("yellow: ")) + narrow},
        {palette.wide, "w", (options.mono ? QStringLiteral("w: ") : QStringLiteral("red: ")) + wide},
        {palette.plain, nullptr, options.mono ? QStringLiteral("no tag: the rest") : QStringLiteral("grey: the rest")},
    };
    for (const Entry& e : entries) {
      const QRectF swatch(x, y + 0.5, 18, kKeyLine - 1);
      painter.setPen(QPen(Qt::black, 0.6));
      painter.setBrush(e.fill);
      painter.drawRoundedRect(swatch, 2, 2);
      if (options.mono && e.tag) writer.text(swatch, Qt::AlignCenter, QString::fromLatin1(e.tag), sans(10, true));
      x += 22;
      x += writer.text(QRectF(x, y, 300, kKeyLine), Qt::AlignLeft | Qt::AlignVCenter, e.text, note) + 16;
    }
    y += kKeyLine + 4;
  }
  line(QStringLiteral("Breathings and accents go after a small letter and before a capital: i/ gives \u03AF, /I "
                      "gives \u038A."));
  line(QStringLiteral("The dieresis, iota subscript, macron, overline and dot below go after their letter, small or "
                      "capital."));
  line(QStringLiteral("HB (the 7 key) is the no-break space that carries marks at a word's start.   \u03E1 sampi   "
                      "\u03DD \u03DC digamma   \u03D8 qoppa"));

  // The table, by mark: its glyph, its name, and its keys for narrow and
  // for wide letters.
  const std::vector<MarkRow> rows = markRows();
  const double nameX = l.table.left() + 50, narrowX = l.table.left() + 300, wideX = l.table.left() + 420;
  const QFont head = sans(9, true);
  const QRectF header(l.table.left(), l.table.top(), l.table.width(), 14);
  writer.text(header.adjusted(nameX - l.table.left(), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Mark"), head);
  writer.text(header.adjusted(narrowX - l.table.left(), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
              QStringLiteral("narrow letters"), head);
  writer.text(header.adjusted(wideX - l.table.left(), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
              QStringLiteral("wide letters"), head);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MarkRow& row = rows[i];
    const QRectF r(l.table.left(), l.table.top() + 16 + static_cast<double>(i) * l.rowHeight, l.table.width(), l.rowHeight);
    if (i % 2 == 0) painter.fillRect(r, QColor(0xF2, 0xF2, 0xF2));
    const std::string& keys = !row.narrow.empty() ? row.narrow : !row.wide.empty() ? row.wide : row.both;
    const font::FontCode* mark = codeOf(keys.front());
    glyphs.drawGlyph(painter, keys.front(), markBox(glyphs, *mark, QRectF(r.left() + 4, r.top() + 2, 38, r.height() - 4)),
                     Qt::black);
    QString name = QString::fromUtf8(row.name.data(), static_cast<qsizetype>(row.name.size()));
    if (!row.remark.isEmpty()) name += u' ' + row.remark;
    writer.text(QRectF(nameX, r.top(), narrowX - nameX, r.height()), Qt::AlignLeft | Qt::AlignVCenter, name, sans(11));
    if (!row.both.empty()) {
      paintKeyChips(painter, writer, row.both, narrowX, r, palette.plain);
      continue;
    }
    paintKeyChips(painter, writer, row.narrow, narrowX, r, palette.narrow);
    paintKeyChips(painter, writer, row.wide, wideX, r, palette.wide);
  }

  const QString footer =
      options.mono ? QStringLiteral("Dovetta %1 \u2014 the n and w tags mark the forms for narrow and for wide letters")
                   : QStringLiteral("Dovetta %1 \u2014 for a black-and-white printer, dovetta-cli chart --mono gives a "
                                    "page in greys with n and w tags");
  writer.text(QRectF(kMargin, l.page.height() - kMargin - kFooter, l.page.width() - 2 * kMargin, kFooter),
              Qt::AlignLeft | Qt::AlignVCenter, footer.arg(QStringLiteral(DOVETTA_VERSION)), sans(8),
              QColor(0x44, 0x44, 0x44));
}

namespace {

// QSvgGenerator names the painter's font on every group, though no text is
// left to use it; a reader would look the family up for nothing.
QByteArray withoutFontAttributes(const QByteArray& svg) {
  static const QRegularExpression attribute(QStringLiteral("\\s+font-(family|size|weight|style)=\"[^\"]*\""));
  return QString::fromUtf8(svg).remove(attribute).toUtf8();
}

}  // namespace

QString drawChart(const QString& path, const Options& options, QByteArray& bytes) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != u"pdf" && suffix != u"svg" && suffix != u"png")
    return QStringLiteral("%1: the chart is written as .pdf, .svg or .png; name the file so").arg(path);
  const Layout l = layoutFor(options.paper);
  bytes.clear();
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  bool ok = true;
  if (suffix == u"pdf") {
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(options.paper == Paper::letter ? QPageSize::Letter : QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(72);
    pdf.setTitle(QStringLiteral("SPIonic keyboard layout"));
    pdf.setCreator(QStringLiteral("dovetta-cli %1").arg(QStringLiteral(DOVETTA_VERSION)));
    QPainter painter;
    ok = painter.begin(&pdf);
    if (ok) paintPage(painter, options);
    ok = painter.end() && ok;
  } else if (suffix == u"svg") {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(l.page.toSize());
    svg.setViewBox(QRectF(QPointF(0, 0), l.page));
    svg.setResolution(72);
    svg.setTitle(QStringLiteral("SPIonic keyboard layout"));
    QPainter painter;
    ok = painter.begin(&svg);
    if (ok) paintPage(painter, options);
    ok = painter.end() && ok;
    buffer.close();
    bytes = withoutFontAttributes(bytes);
  } else {
    // Every outline drawn at the image's own resolution: a point is
    // dpi / 72 pixels.
    const double s = options.dpi / 72.0;
    QImage image((l.page * s).toSize(), QImage::Format_RGB32);
    if (image.isNull()) return QStringLiteral("%1: a page at %2 dpi does not fit in memory").arg(path).arg(options.dpi);
    image.setColorSpace(QColorSpace::SRgb);
    image.setDotsPerMeterX(qRound(options.dpi / 0.0254));
    image.setDotsPerMeterY(qRound(options.dpi / 0.0254));
    QPainter painter(&image);
    painter.scale(s, s);
    paintPage(painter, options);
    painter.end();
    ok = image.save(&buffer, "PNG");
  }
  if (!ok || bytes.isEmpty()) return QStringLiteral("%1: the page could not be drawn").arg(path);
  return {};
}

}  // namespace dovetta::chart
