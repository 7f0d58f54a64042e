// SPDX-License-Identifier: MIT
#include "documents/paragraph.h"

#include <algorithm>

#include "convert/unicode.h"
#include "font/font_map.h"

namespace dovetta::documents {

using convert::Converted;
using convert::Piece;
using convert::fromSpionic;
using convert::Warning;

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

const font::FontCode* codeOf(char32_t c, font::Kind kind) {
  const font::FontCode* f = font::fontCode(c);
  return f && f->kind == kind ? f : nullptr;
}
bool isMark(char32_t c) { return codeOf(c, font::Kind::mark) != nullptr; }
bool isCarrier(char32_t c) { return codeOf(c, font::Kind::carrier) != nullptr; }
bool isSmall(char32_t c) { return c >= U'a' && c <= U'z' && codeOf(c, font::Kind::letter); }
bool isCapital(char32_t c) { return c >= U'A' && c <= U'Z' && codeOf(c, font::Kind::letter); }
bool isCombining(char32_t c) { return c >= 0x300 && c <= 0x36F; }

}  // namespace

// One reading of the paragraph: what each unit in it shows, and the
// warnings at its units' characters, placed in the paragraph's text.
struct Paragraph::Reading {
  std::vector<std::string> out;
  struct Found {
    std::size_t at;
    QString message, snippet;
    bool note;
  };
  std::vector<Found> warnings;
  std::size_t count = 0;  // all warnings but those of the boundaries' own characters
  std::size_t notes = 0;
};

int Paragraph::add(const QString& spionic, Change change) {
  const std::size_t from = text_.size();
  for (char32_t c : spionic.toStdU32String()) text_ += c >= 0xF020 && c <= 0xF07E ? c - 0xF000 : c;
  if (change != Change::none && !tracked_) tracked_ = true, changes_.assign(from, Change::none);
  if (tracked_) changes_.resize(text_.size(), change);
  units_.push_back({from, text_.size(), change});
  return static_cast<int>(units_.size()) - 1;
}

void Paragraph::addBoundary(char32_t shows, Change change) {
  if (change != Change::none && !tracked_) tracked_ = true, changes_.assign(text_.size(), Change::none);
  text_ += shows;
  if (tracked_) changes_.push_back(change);
}

int Paragraph::unitAt(std::size_t at) const {
  const auto it = std::upper_bound(units_.begin(), units_.end(), at, [](std::size_t a, const Unit& u) { return a < u.to; });
  return it != units_.end() && at >= it->from ? static_cast<int>(it - units_.begin()) : -1;
}

// The paragraph without the characters of `leftOut` (none: all of it),
// converted as one text.
Paragraph::Reading Paragraph::read(Change leftOut, const convert::Options& options) const {
  Reading r;
  r.out.resize(units_.size());
  const bool tracked = tracked_;
  std::u32string kept;
  std::vector<std::size_t> at;  // each character's place in text_
  if (tracked) {
    for (std::size_t i = 0; i < text_.size(); ++i)
      if (changes_[i] != leftOut) {
        kept += text_[i];
        at.push_back(i);
      }
  }
  const std::u32string& text = tracked ? kept : text_;
  auto place = [&](std::size_t i) { return tracked ? at[i] : i; };
  auto inReading = [&](std::size_t u) { return !tracked || units_[u].change != leftOut; };
  const Converted c = fromSpionic(text, true, options);
  const std::vector<Piece>& pieces = c.pieces;

  // Under changes, a letter goes to the first changed character it was
  // made from: the characters from its own up to the next piece's, but for
  // marks typed before a capital, which are the capital's.
  std::vector<std::size_t> changedSource(pieces.size(), kNone);
  if (tracked && !pieces.empty()) {
    const std::size_t n = text.size();
    std::vector<std::size_t> owner(n, kNone), forward(n, kNone);
    std::vector<bool> back(n, true);
    for (std::size_t j = 0, k = 0; j < n; ++j) {
      while (k + 1 < pieces.size() && pieces[k + 1].source <= j) ++k;
      if (pieces[k].source <= j) owner[j] = k;
    }
    auto ownPiece = [&](std::size_t j) { return owner[j] != kNone && pieces[owner[j]].source == j; };
    auto toCapital = [&](std::size_t j, std::size_t k) {
      forward[j] = k;
      back[j] = false;
    };
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      std::size_t j = pieces[k].source;
      if (j >= n || !isCapital(text[j])) continue;
      if (j >= 2 && isCarrier(text[j - 1]) && isMark(text[j - 2])) {
        if (!ownPiece(j - 1)) toCapital(j - 1, k);
        --j;
      }
      std::size_t first = j;
      while (first > 0 && isMark(text[first - 1])) --first;
      if (first == j) continue;
      const char32_t before = first > 0 ? text[first - 1] : U'\0';
      if (isSmall(before)) continue;  // a small letter keeps every mark after it
      for (std::size_t m = first; m < j; ++m) {
        const std::uint16_t marks = font::fontCode(text[m])->marks;
        if (!isCapital(before)) {
          toCapital(m, k);
        } else if (marks & ~font::kOverstrikes) {
          forward[m] = k;  // between capitals, overstrikes stay back
          back[m] = (marks & font::kOverstrikes) != 0;
        }
      }
      if (isCarrier(before) && !ownPiece(first - 1)) toCapital(first - 1, k);
    }
    for (std::size_t j = 0; j < n; ++j) {
      if (changes_[place(j)] == Change::none) continue;
      if (back[j] && owner[j] != kNone && changedSource[owner[j]] == kNone) changedSource[owner[j]] = j;
      if (forward[j] != kNone && changedSource[forward[j]] == kNone) changedSource[forward[j]] = j;
    }
  }

  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::size_t source = changedSource[i] != kNone ? changedSource[i] : pieces[i].source;
    const std::size_t end = i + 1 < pieces.size() ? pieces[i + 1].offset : c.text.size();
    const std::string_view made(c.text.data() + pieces[i].offset, end - pieces[i].offset);
    const std::size_t p = place(source);
    const int u = unitAt(p);
    if (u >= 0) {
      r.out[static_cast<std::size_t>(u)] += made;
      continue;
    }
    // A boundary: it stays in the part as it is. Whatever else it made
    // (nothing, as the converter is) goes to the unit nearest after it.
    std::string shows;
    unicode::appendUtf8(shows, text_[p]);
    if (made == shows) continue;
    auto next = std::upper_bound(units_.begin(), units_.end(), p, [](std::size_t a, const Unit& x) { return a < x.from; });
    std::size_t k = static_cast<std::size_t>(next - units_.begin());
    while (k < units_.size() && !inReading(k)) ++k;
    if (k == units_.size())
      while (k > 0 && !inReading(--k)) {
      }
    if (k < units_.size() && inReading(k)) r.out[k] += made;
  }

  // Warnings: their line and column in the text read, back to a place.
  std::vector<std::size_t> lineStarts{0};
  if (!c.warnings.empty())
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == U'\n') lineStarts.push_back(i + 1);
  // The converter keeps its first warnings and counts the rest; the
  // boundaries' own characters (an object's U+FFFC) are no fault of the text.
  std::size_t boundaryWarnings = 0;
  {
    std::u32string warned, quiet;
    std::size_t u = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::size_t p = place(i);
      while (u < units_.size() && units_[u].to <= p) ++u;
      if (u < units_.size() && p >= units_[u].from) continue;
      const char32_t ch = text[i];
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
  r.count = c.warningCount - std::min(c.warningCount, boundaryWarnings);
  r.notes = c.noteCount;
  for (const Warning& w : c.warnings) {
    const std::size_t line = static_cast<std::size_t>(std::max(w.line, 1)) - 1;
    const std::size_t v = (line < lineStarts.size() ? lineStarts[line] : 0) + static_cast<std::size_t>(std::max(w.column, 1)) - 1;
    const std::size_t p = v < text.size() ? place(v) : text_.size();
    if (v < text.size() && unitAt(p) < 0) continue;  // a boundary's own character
    // The output made from about a dozen characters either side.
    auto offsetOf = [&](std::size_t source) {
      const auto it = std::lower_bound(pieces.begin(), pieces.end(), source, [](const Piece& x, std::size_t s) { return x.source < s; });
      return it == pieces.end() ? c.text.size() : it->offset;
    };
    const std::size_t from = offsetOf(v >= 12 ? v - 12 : 0), to = offsetOf(v + 13);
    QString snippet = QString::fromUtf8(c.text.data() + from, static_cast<qsizetype>(to - from)).simplified();
    snippet.remove(QChar(kObject));
    r.warnings.push_back({p, QString::fromStdString(w.message), snippet, w.note});
  }
  return r;
}

Paragraph::Result Paragraph::convert(const convert::Options& options, std::size_t keep) const {
  Result result;
  result.units.resize(units_.size());
  if (units_.empty()) return result;
  const bool tracked = tracked_;
  const Reading now = read(tracked ? Change::deleted : Change::none, options);
  std::vector<Reading::Found> warnings = now.warnings;
  std::size_t count = now.count, notes = now.notes;
  if (!tracked) {
    for (std::size_t u = 0; u < units_.size(); ++u) result.units[u] = QString::fromStdString(now.out[u]);
  } else {
    const Reading before = read(Change::inserted, options);
    for (const Reading::Found& f : before.warnings)  // the deleted text's own
      if (f.at < text_.size() && changes_[f.at] == Change::deleted) {
        warnings.push_back(f);
        ++(f.note ? notes : count);
      }
    std::stable_sort(warnings.begin(), warnings.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    for (std::size_t u = 0; u < units_.size(); ++u) {
      const bool deleted = units_[u].change == Change::deleted;
      result.units[u] = QString::fromStdString(deleted ? before.out[u] : now.out[u]);
      if (units_[u].change != Change::none || now.out[u] == before.out[u]) continue;
      // The stretch between what the two readings share at either end, never
      // leaving a combining mark apart from its letter.
      const std::u32string a = QString::fromStdString(before.out[u]).toStdU32String(),
                          b = QString::fromStdString(now.out[u]).toStdU32String();
      std::size_t head = 0, tail = 0;
      while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
      while (head > 0 && ((head < a.size() && isCombining(a[head])) || (head < b.size() && isCombining(b[head])))) --head;
      while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
      while (tail > 0 && (isCombining(a[a.size() - tail]) || isCombining(b[b.size() - tail]))) --tail;
      auto q = [](const std::u32string& s, std::size_t from, std::size_t n) { return QString::fromStdU32String(s.substr(from, n)); };
      // The change it borrows from: the one it touches, after it or before.
      int with = -1;
      for (std::size_t k = u + 1; with < 0 && tail == 0 && k < units_.size(); ++k)
        if (units_[k].change != Change::none) with = static_cast<int>(k);
      for (std::size_t k = u; with < 0 && k-- > 0;)
        if (units_[k].change != Change::none) with = static_cast<int>(k);
      for (std::size_t k = u + 1; with < 0 && k < units_.size(); ++k)
        if (units_[k].change != Change::none) with = static_cast<int>(k);
      result.splits.push_back({static_cast<int>(u), with, q(b, 0, head), q(a, head, a.size() - head - tail),
                               q(b, head, b.size() - head - tail), q(b, b.size() - tail, tail)});
    }
  }
  result.warningCount = static_cast<int>(count);
  result.noteCount = static_cast<int>(notes);
  std::size_t keptWarnings = 0, keptNotes = 0;
  for (Reading::Found& f : warnings) {
    if ((f.note ? keptNotes : keptWarnings)++ >= keep) continue;
    result.warnings.push_back({std::move(f.message), std::move(f.snippet), static_cast<int>(f.at) + 1, f.note});
  }
  return result;
}

}  // namespace dovetta::documents
