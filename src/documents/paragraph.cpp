// SPDX-License-Identifier: MIT
#include "documents/paragraph.h"

#include <algorithm>

#include "convert/unicode.h"

namespace dovetta::documents {

using convert::Converted;
using convert::Piece;
using convert::fromSpionic;
using convert::Warning;

int Paragraph::add(const QString& spionic) {
  const std::size_t from = text_.size();
  for (char32_t c : spionic.toStdU32String()) text_ += c >= 0xF020 && c <= 0xF07E ? c - 0xF000 : c;
  units_.push_back({from, text_.size()});
  return static_cast<int>(units_.size()) - 1;
}

void Paragraph::addBoundary(char32_t shows) { text_ += shows; }

Paragraph::Result Paragraph::convert(const convert::Options& options, std::size_t keep) const {
  Result result;
  result.units.resize(units_.size());
  if (units_.empty()) return result;
  const Converted c = fromSpionic(text_, true, options);
  std::vector<std::string> out(units_.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < c.pieces.size(); ++i) {
    const std::size_t source = c.pieces[i].source;
    const std::size_t end = i + 1 < c.pieces.size() ? c.pieces[i + 1].offset : c.text.size();
    const std::string_view made(c.text.data() + c.pieces[i].offset, end - c.pieces[i].offset);
    while (k < units_.size() && units_[k].to <= source) ++k;
    if (k == units_.size() || source < units_[k].from) {
      // A boundary: it stays in the part as it is. Whatever else it made
      // (nothing, as the converter is) goes to the unit nearest after it.
      std::string shows;
      unicode::appendUtf8(shows, text_[source]);
      if (made == shows) continue;
      out[std::min(k, units_.size() - 1)] += made;
      continue;
    }
    out[k] += made;
  }
  for (std::size_t u = 0; u < out.size(); ++u) result.units[u] = QString::fromStdString(out[u]);

  // Warnings: their line and column in the joined text, back to a place.
  std::vector<std::size_t> lineStarts{0};
  if (!c.warnings.empty())
    for (std::size_t i = 0; i < text_.size(); ++i)
      if (text_[i] == U'\n') lineStarts.push_back(i + 1);
  auto isUnitText = [&](std::size_t at) {
    const auto it = std::upper_bound(units_.begin(), units_.end(), at, [](std::size_t a, const Unit& u) { return a < u.to; });
    return it != units_.end() && at >= it->from;
  };
  // The converter keeps its first warnings and counts the rest; the
  // boundaries' own characters (an object's U+FFFC) are no fault of the text.
  std::size_t boundaryWarnings = 0;
  {
    std::u32string warned, quiet;
    std::size_t u = 0;
    for (std::size_t i = 0; i < text_.size(); ++i) {
      while (u < units_.size() && units_[u].to <= i) ++u;
      if (u < units_.size() && i >= units_[u].from) continue;
      const char32_t ch = text_[i];
      if (quiet.find(ch) != std::u32string::npos) continue;
      if (warned.find(ch) == std::u32string::npos) {
        if (fromSpionic(std::u32string(1, ch)).warnings.empty()) {
          quiet += ch;
          continue;
        }
        warned += ch;
      }
      ++boundaryWarnings;
    }
  }
  result.warningCount = static_cast<int>(c.warningCount - std::min(c.warningCount, boundaryWarnings));
  result.noteCount = static_cast<int>(c.noteCount);
  std::size_t keptWarnings = 0, keptNotes = 0;
  for (const Warning& w : c.warnings) {
    const std::size_t line = static_cast<std::size_t>(std::max(w.line, 1)) - 1;
    const std::size_t at = (line < lineStarts.size() ? lineStarts[line] : 0) + static_cast<std::size_t>(std::max(w.column, 1)) - 1;
    if (at < text_.size() && !isUnitText(at)) continue;  // a boundary's own character
    if ((w.note ? keptNotes : keptWarnings)++ >= keep) continue;
    // The output made from about a dozen characters either side.
    auto offsetOf = [&](std::size_t source) {
      const auto it = std::lower_bound(c.pieces.begin(), c.pieces.end(), source,
                                       [](const Piece& p, std::size_t s) { return p.source < s; });
      return it == c.pieces.end() ? c.text.size() : it->offset;
    };
    const std::size_t from = offsetOf(at >= 12 ? at - 12 : 0), to = offsetOf(at + 13);
    QString snippet = QString::fromUtf8(c.text.data() + from, static_cast<qsizetype>(to - from)).simplified();
    snippet.remove(QChar(kObject));
    result.warnings.push_back({QString::fromStdString(w.message), snippet, static_cast<int>(at) + 1, w.note});
  }
  return result;
}

}  // namespace dovetta::documents
