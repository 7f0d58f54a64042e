// SPDX-License-Identifier: MIT
#include "convert_app/batch_model.h"

#include <algorithm>

#include <QFileInfo>

#include "io/file_name.h"

namespace dovetta::convert_app {

// Keeps the rows of a batch and tells the attached view of what changes in them. add() brings rows
// in, setState() moves them along, and finish() stores a job's outcome with its output, lines and
// one-line reason. Reports come by path, which rowOf() turns into a row; for a row removed
// meanwhile it gives -1, which setState() and finish() ignore. Inserting, removing and clearing
// must stay between Qt's begin and end calls, or the view's indexes go stale.
QString BatchModel::stateText(const Row& row) {
  switch (row.state) {
    case State::waiting: return QStringLiteral("waiting");
    case State::converting: return QStringLiteral("converting");
    case State::converted: return QStringLiteral("converted");
    case State::warnings: return QStringLiteral("converted, with warnings");
    case State::skipped: return row.reason.isEmpty() ? QStringLiteral("skipped") : QStringLiteral("skipped: %1").arg(row.reason);
    case State::failed: return QStringLiteral("failed: %1").arg(row.reason);
    case State::cancelled: return QStringLiteral("not converted (cancelled)");
  }
  return {};
}

QVariant BatchModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& r = rows_[static_cast<std::size_t>(index.row())];
  // The cell shows the bare file name; the tooltip gives the full path, of the output in its own
  // column and of the input in the others.
  if (role == Qt::ToolTipRole) return io::shownName(index.column() == kOutput ? r.output : r.input);
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  switch (index.column()) {
    case kName: return io::shownName(QFileInfo(r.input).fileName());
    case kKind: return r.kind;
    case kState: return stateText(r);
    case kOutput: {
      // What was, or will be, written: nothing for a file that was not converted.
      const bool written = r.state != State::skipped && r.state != State::failed && r.state != State::cancelled;
      return written ? io::shownName(QFileInfo(r.output).fileName()) : QString();
    }
    default: return {};
  }
}

QVariant BatchModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  switch (section) {
    case kName: return QStringLiteral("File");
    case kKind: return QStringLiteral("Kind");
    case kState: return QStringLiteral("State");
    case kOutput: return QStringLiteral("Output");
    default: return {};
  }
}

void BatchModel::add(const std::vector<Row>& rows) {
  // Without this, the last row below would come before the first, a range Qt does not accept.
  if (rows.empty()) return;
  // The last row is inclusive: three rows added to two take 2 to 4.
  beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(rows.size()) - 1);
  rows_.insert(rows_.end(), rows.begin(), rows.end());
  endInsertRows();
}

int BatchModel::rowOf(const QString& input) const {
  // Searches from the end, so the latest row with that path wins. The test comes before the
  // decrement, which keeps the unsigned index from being used below 0.
  for (std::size_t i = rows_.size(); i-- > 0;)
    if (rows_[i].input == input) return static_cast<int>(i);
  return -1;
}

void BatchModel::setState(int row, State state) {
  if (row < 0 || row >= rowCount()) return;
  rows_[static_cast<std::size_t>(row)].state = state;
  emit dataChanged(index(row, kState), index(row, kState));
}

void BatchModel::finish(int row, const batch::FinishedJob& job) {
  if (row < 0 || row >= rowCount()) return;
  Row& r = rows_[static_cast<std::size_t>(row)];
  r.lines = job.lines;
  r.output = job.output;
  r.reason.clear();
  // The one-line reason: the first error the job said, without its file.
  for (const batch::Line& l : job.lines)
    if (l.error && r.reason.isEmpty()) {
      // "old.txt: no access" has its colon at 7, so the text from 9, "no access", is kept. A line
      // without a colon is kept whole.
      const qsizetype colon = l.text.indexOf(QStringLiteral(": "));
      r.reason = colon < 0 ? l.text : l.text.mid(colon + 2);
    }
  // The console's word for it names its option; the window asked instead.
  if (r.reason.endsWith(QStringLiteral("exists; --force writes over it"))) r.reason = QStringLiteral("its output is there already, kept as it was");
  // A file skipped as plain text says so in a line of its own; here it is
  // converted by dropping it alone.
  const bool plainText = std::any_of(job.lines.begin(), job.lines.end(), [](const batch::Line& l) {
    return l.text.endsWith(QStringLiteral(": reads as plain text; name it, or use --text to convert it"));
  });
  switch (job.result) {
    case batch::Result::converted: r.state = job.warnings > 0 ? State::warnings : State::converted; break;
    case batch::Result::skipped:
      r.state = State::skipped;
      // The reasons go from the most exact to the least: an error the job gave, then plain text,
      // then nothing to convert.
      if (r.reason.isEmpty() && plainText) r.reason = QStringLiteral("reads as plain text, not SPIonic Greek; drop it alone to convert it");
      if (r.reason.isEmpty()) r.reason = QStringLiteral("nothing in it to convert");
      break;
    case batch::Result::failed: r.state = State::failed; break;
  }
  // The whole row is announced, because output and state change together.
  emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

void BatchModel::cancelWaiting() {
  for (int i = 0; i < rowCount(); ++i)
    if (rows_[static_cast<std::size_t>(i)].state == State::waiting) setState(i, State::cancelled);
}

bool BatchModel::removeWaiting(int row) {
  // A row past waiting is refused, so a conversion begun or ended keeps its place in the list.
  if (row < 0 || row >= rowCount() || rows_[static_cast<std::size_t>(row)].state != State::waiting) return false;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
  return true;
}

void BatchModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

}  // namespace dovetta::convert_app
