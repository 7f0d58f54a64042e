// SPDX-License-Identifier: MIT
#include "documents/conversion.h"

namespace dovetta::documents {

bool isSpionic(const QString& family) {
  QString f = family.trimmed();
  if (f.size() >= 2 && (f.front() == u'\'' || f.front() == u'"') && f.back() == f.front()) f = f.mid(1, f.size() - 2);
  return f.compare(QStringLiteral("SPIonic"), Qt::CaseInsensitive) == 0;
}

std::optional<QString> StyleChain::fontOf(QString name) const {
  for (int depth = 0; depth < 32 && !name.isEmpty(); ++depth) {
    const auto it = styles_.find(name);
    if (it == styles_.end()) return std::nullopt;
    if (it->second.font) return it->second.font;
    name = it->second.parent;
  }
  return std::nullopt;
}

void Conversion::add(const QString& part, int paragraph, const Paragraph::Result& r) {
  warningCount += r.warningCount;
  for (const ParagraphWarning& w : r.warnings) {
    if (warnings.size() >= convert::kKeptWarnings) break;
    warnings.push_back({part, paragraph, QString(w.message), w.snippet, {paragraph, w.column, w.message.toStdString()}});
  }
}

QString DocumentWarning::line(const QString& file) const {
  return QStringLiteral("%1: part %2, paragraph %3: warning: %4, near \"%5\"").arg(file, part).arg(paragraph).arg(message, snippet);
}

QString notShownLine(const QString& file, std::size_t rest) {
  return QStringLiteral("%1: %2 more warning%3 not shown").arg(file).arg(rest).arg(rest == 1 ? "" : "s");
}

}  // namespace dovetta::documents
