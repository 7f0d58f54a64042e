#include "chart/chart.h"

#include <algorithm>
#include <vector>

#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgGenerator>

#include "font/font_map.h"
#include "keyboard/keyboard.h"
#include "picture/descriptions.h"
#include "render/painter.h"

namespace dovetta::chart {
namespace {

constexpr double kMargin = 36;
constexpr double kGap = 18;
constexpr double kTitle = 24;
constexpr double kCaption = 16;  // the line above each keyboard
constexpr int kKeysHeight = 106;  // the picture's rows of keys, above the legend
constexpr Rect kLegend{7, 108, 285, 36};

const char* const kLayerNames[] = {"Base layer", "Shift", "Caps Lock", "Shift with Caps Lock"};

// A keyboard with the latches of one layer, reached as a user reaches it:
// by clicking the Shift and Caps keys.
Keyboard keyboardFor(int layer) {
  Keyboard k;
  k.initialise();
  auto click = [&k](std::string_view key) {
    const Rect& b = kElementTable[indexOf(key)].bounds;
    const Point at{b.left + b.width / 2, b.top + b.height / 2};
    k.handle({PointerEvent::Type::move, at});
    k.handle({PointerEvent::Type::press, at, MouseButton::left});
    k.handle({PointerEvent::Type::release, at, MouseButton::left});
  };
  if (layer == 1 || layer == 3) click("LabelLeftShift");
  if (layer == 2 || layer == 3) click("LabelCaps");
  // Off the keys, so that no preview shows.
  k.handle({PointerEvent::Type::move, {kPictureArea.width / 2, 140}});
  return k;
}

// One mark key: the character typed, what it gives, and for which letters.
struct MarkRow {
  char code;
  QString mark;
  QString width;
};

// From the key descriptions of the unshifted and the shifted layer, in the
// font's order.
std::vector<MarkRow> markRows(const Picture& unshifted, const Picture& shifted) {
  std::vector<MarkRow> rows;
  for (const Picture* picture : {&unshifted, &shifted}) {
    for (std::size_t i = 0; i < kPictureElementCount; ++i) {
      const Element& e = (*picture)[i];
      if (e.kind() != Kind::cap) continue;
      // " 1 Key | smooth breathing + acute | narrow char", " | Key | iota subscript"
      static const QRegularExpression description(QStringLiteral("^ (.) Key \\| (.*?)(?: \\| (.*))?$"));
      const QRegularExpressionMatch m = description.match(QString::fromLatin1(longPart(e.hint)));
      if (!m.hasMatch()) continue;
      const char code = m.captured(1).at(0).toLatin1();
      const font::FontCode* f = font::fontCode(static_cast<unsigned char>(code));
      if (!f || f->kind != font::Kind::mark) continue;
      const QString form = m.captured(3);
      const QString width = form.contains(QStringLiteral("narrow")) ? QStringLiteral("narrow")
                            : form.contains(QStringLiteral("WIDE")) ? QStringLiteral("wide")
                                                                    : QString();
      if (std::none_of(rows.begin(), rows.end(), [&](const MarkRow& r) { return r.code == code; }))
        rows.push_back({code, m.captured(2), width});
    }
  }
  const auto order = [](char code) {
    const auto codes = font::fontCodes();
    return std::find_if(codes.begin(), codes.end(), [&](const font::FontCode& f) { return f.code == code; }) - codes.begin();
  };
  std::sort(rows.begin(), rows.end(), [&](const MarkRow& a, const MarkRow& b) { return order(a.code) < order(b.code); });
  return rows;
}

QFont sans(double points, bool bold = false) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPointSizeF(points);
  f.setBold(bold);
  // No ligatures, so that "circumflex" is copied and found in the PDF as it
  // is spelt, not with an "fl" ligature.
  f.setStyleStrategy(QFont::PreferNoShaping);
  return f;
}

QPalette printPalette() {
  QPalette p;
  p.setColor(QPalette::Active, QPalette::Button, Qt::white);
  p.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
  return p;
}

// "n" or "w" in the corner of each mark cap, for print without colour.
void markWidths(QPainter& painter, const Picture& picture) {
  painter.setFont(sans(4.2, true));
  painter.setPen(Qt::black);
  for (std::size_t i = 0; i < kPictureElementCount; ++i) {
    const Element& e = picture[i];
    if (e.kind() != Kind::cap || (e.colour != clYellow && e.colour != clRed)) continue;
    const Rect& b = e.bounds();
    painter.drawText(QRectF(b.left + b.width - 7, b.top + b.height - 7.5, 6, 6.5), Qt::AlignCenter,
                     e.colour == clYellow ? QStringLiteral("n") : QStringLiteral("w"));
  }
}

}  // namespace

Paper defaultPaper() {
  return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? Paper::letter : Paper::a4;
}

Layout layoutFor(Paper paper) {
  Layout l;
  l.page = QPageSize(paper == Paper::letter ? QPageSize::Letter : QPageSize::A4).size(QPageSize::Point);
  const double width = (l.page.width() - 2 * kMargin - kGap) / 2;
  l.scale = width / kPictureArea.width;
  const double keys = kKeysHeight * l.scale;
  for (int i = 0; i < 4; ++i) {
    const double top = kMargin + kTitle + kCaption + (i / 2) * (keys + kCaption + kGap / 2);
    l.keyboards[static_cast<std::size_t>(i)] = QRectF(kMargin + (i % 2) * (width + kGap), top, width, keys);
  }
  const QSizeF legend(kLegend.width * l.scale * 1.2, kLegend.height * l.scale * 1.2);
  l.legend = QRectF(QPointF((l.page.width() - legend.width()) / 2, l.keyboards[3].bottom() + kGap), legend);
  l.table = QRectF(kMargin, l.legend.bottom() + kGap, l.page.width() - 2 * kMargin,
                   l.page.height() - kMargin - 14 - (l.legend.bottom() + kGap));
  return l;
}

void paintPage(QPainter& painter, const Options& options) {
  const Layout l = layoutFor(options.paper);
  const QPalette palette = printPalette();
  PicturePainter picturePainter;
  picturePainter.setMonochrome(options.mono);
  painter.fillRect(QRectF(QPointF(0, 0), l.page), Qt::white);

  painter.setPen(Qt::black);
  painter.setFont(sans(15, true));
  painter.drawText(QRectF(kMargin, kMargin, l.page.width() - 2 * kMargin, kTitle), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("SPIonic keyboard layout"));

  const Keyboard keyboards[] = {keyboardFor(0), keyboardFor(1), keyboardFor(2), keyboardFor(3)};
  for (int i = 0; i < 4; ++i) {
    const QRectF& r = l.keyboards[static_cast<std::size_t>(i)];
    painter.setPen(Qt::black);
    painter.setFont(sans(9, true));
    painter.drawText(QRectF(r.left(), r.top() - kCaption, r.width(), kCaption - 3), Qt::AlignLeft | Qt::AlignBottom,
                     QString::fromLatin1(kLayerNames[i]));
    const Keyboard& k = keyboards[i];
    painter.save();
    painter.translate(r.topLeft());
    painter.scale(l.scale, l.scale);
    picturePainter.paint(painter, k.picture, QRegion(0, 0, kPictureArea.width, kKeysHeight), palette);
    if (options.mono) markWidths(painter, k.picture);
    painter.restore();
  }

  // The legend, once, as the window draws it.
  {
    const Keyboard& k = keyboards[0];
    painter.save();
    const double s = l.legend.width() / kLegend.width;
    painter.translate(l.legend.topLeft());
    painter.scale(s, s);
    painter.translate(-kLegend.left, -kLegend.top);
    picturePainter.paint(painter, k.picture, QRegion(toQRect(kLegend)), palette);
    painter.restore();
  }

  // Every mark key, in two columns: the key, the mark, its form, its glyph.
  const std::vector<MarkRow> rows = markRows(keyboards[0].picture, keyboards[1].picture);
  const int perColumn = static_cast<int>((rows.size() + 1) / 2);
  const double rowHeight = std::min(24.0, (l.table.height() - 16) / perColumn);
  const double column = l.table.width() / 2;
  painter.setFont(sans(8, true));
  for (int c = 0; c < 2; ++c) {
    const double x = l.table.left() + c * column;
    painter.drawText(QRectF(x, l.table.top(), 30, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Key"));
    painter.drawText(QRectF(x + 30, l.table.top(), 150, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Mark"));
    painter.drawText(QRectF(x + 180, l.table.top(), 40, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("For"));
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MarkRow& row = rows[i];
    const int c = static_cast<int>(i) / perColumn;
    const double x = l.table.left() + c * column;
    const double y = l.table.top() + 16 + (static_cast<int>(i) % perColumn) * rowHeight;
    const QRectF line(x, y, column - 6, rowHeight);
    if (i % 2 == 0) painter.fillRect(line, QColor(0xF2, 0xF2, 0xF2));
    painter.setPen(Qt::black);
    painter.setFont(sans(10, true));
    painter.drawText(QRectF(x + 4, y, 26, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, QString(QChar::fromLatin1(row.code)));
    painter.setFont(sans(8));
    painter.drawText(QRectF(x + 30, y, 150, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, row.mark);
    painter.drawText(QRectF(x + 180, y, 40, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, row.width);
    const double glyph = rowHeight - 2;
    const QRectF box(x + column - 12 - glyph * 1.2, y + 1, glyph * 1.2, glyph);
    const Colour fill = row.width == u"narrow" ? clYellow : row.width == u"wide" ? clRed : clSilver;
    painter.fillRect(box, picturePainter.colourOf(fill, palette));
    picturePainter.drawGlyph(painter, row.code, box, Qt::black);
  }

  painter.setFont(sans(7));
  painter.setPen(QColor(0x55, 0x55, 0x55));
  painter.drawText(QRectF(kMargin, l.page.height() - kMargin - 10, l.page.width() - 2 * kMargin, 12),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Dovetta %1 \u2014 yellow caps give marks for narrow letters, red caps for wide ones")
                       .arg(QStringLiteral(DOVETTA_VERSION)));
}

QString writeChart(const QString& path, const Options& options) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != u"pdf" && suffix != u"svg" && suffix != u"png")
    return QStringLiteral("%1: the chart is written as .pdf, .svg or .png; name the file so").arg(path);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("%1: cannot write it: %2").arg(path, file.errorString());
  const Layout l = layoutFor(options.paper);
  bool ok = true;
  if (suffix == u"pdf") {
    QPdfWriter pdf(&file);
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
    svg.setOutputDevice(&file);
    svg.setSize(l.page.toSize());
    svg.setViewBox(QRectF(QPointF(0, 0), l.page));
    svg.setResolution(72);
    svg.setTitle(QStringLiteral("SPIonic keyboard layout"));
    QPainter painter;
    ok = painter.begin(&svg);
    if (ok) paintPage(painter, options);
    ok = painter.end() && ok;
  } else {
    // Painted at 72 dots an inch, where a point is a pixel, and scaled; the
    // file then says its real resolution.
    const double s = options.dpi / 72.0;
    QImage image((l.page * s).toSize(), QImage::Format_RGB32);
    const int pointsPerMetre = qRound(72 / 0.0254);
    image.setDotsPerMeterX(pointsPerMetre);
    image.setDotsPerMeterY(pointsPerMetre);
    QPainter painter(&image);
    painter.scale(s, s);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPage(painter, options);
    painter.end();
    image.setDotsPerMeterX(qRound(options.dpi / 0.0254));
    image.setDotsPerMeterY(qRound(options.dpi / 0.0254));
    ok = image.save(&file, "PNG");
  }
  if (!ok || !file.commit()) {
    file.cancelWriting();
    return QStringLiteral("%1: cannot write it: %2").arg(path, file.errorString());
  }
  return {};
}

}  // namespace dovetta::chart
