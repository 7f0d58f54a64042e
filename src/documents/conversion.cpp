// SPDX-License-Identifier: MIT
#include "documents/conversion.h"

namespace dovetta::documents {

// Decides whether text is in SPIonic, by a family name or through a style's parents, and gathers
// and words the warnings of a conversion.
bool isSpionic(const QString& family) {
  QString f = family.trimmed();
  // The size check keeps a lone quote, both first and last character, from being stripped as a
  // pair.
  if (f.size() >= 2 && (f.front() == u'\'' || f.front() == u'"') && f.back() == f.front()) f = f.mid(1, f.size() - 2);
  return f.compare(QStringLiteral("SPIonic"), Qt::CaseInsensitive) == 0;
}

std::optional<QString> StyleChain::fontOf(QString name) const {
  // The cap ends a circle of parents, such as A to B to A, with no font instead of looping for
  // ever.
  for (int depth = 0; depth < 32 && !name.isEmpty(); ++depth) {
    const auto it = styles_.find(name);
    if (it == styles_.end()) return std::nullopt;
    if (it->second.font) return it->second.font;
    name = it->second.parent;
  }
  return std::nullopt;
}

void Conversion::add(const QString& part, int paragraph, const Paragraph::Result& r) {
  std::size_t keptWarnings = 0, keptNotes = 0;
  for (const DocumentWarning& w : warnings) ++(w.warning.note ? keptNotes : keptWarnings);
  warningCount += r.warningCount;
  noteCount += r.noteCount;
  for (const ParagraphWarning& w : r.warnings) {
    // Warnings and notes fill separate quotas, so many notes cannot crowd out warnings. The totals
    // above still count those dropped here.
    if ((w.note ? keptNotes : keptWarnings)++ >= convert::kKeptWarnings) continue;
    warnings.push_back({part, paragraph, QString(w.message), w.snippet, {paragraph, w.column, w.message.toStdString(), w.note}});
  }
}

QString DocumentWarning::line(const QString& file) const {
  return QStringLiteral("%1: part %2, paragraph %3: %4: %5, near \"%6\"")
      .arg(file, part)
      .arg(paragraph)
      .arg(warning.note ? QStringLiteral("note") : QStringLiteral("warning"), message, snippet);
}

QString notShownLine(const QString& file, std::size_t rest, bool notes) {
  return QStringLiteral("%1: %2 more %3%4 not shown").arg(file).arg(rest).arg(notes ? "note" : "warning").arg(rest == 1 ? "" : "s");
}

}  // namespace dovetta::documents
