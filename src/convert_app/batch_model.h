// SPDX-License-Identifier: MIT
#pragma once
// The files of a batch as the converter window lists them: one row a file,
// with its kind, its state and its output, for a table view and for the
// screen readers that read it.

#include <vector>

#include <QAbstractTableModel>
#include <QStringList>

#include "batch/run.h"

namespace dovetta::convert_app {

enum class State { waiting, converting, converted, warnings, skipped, failed, cancelled };

struct Row {
  QString input;
  QString kind;    // "text", ".docx", ".doc through LibreOffice"
  QString output;  // decided before the batch starts
  State state = State::waiting;
  QString reason;  // why it was skipped or failed, in one line
  std::vector<batch::Line> lines;  // what its conversion said
};

class BatchModel : public QAbstractTableModel {
 public:
  enum Column { kName, kKind, kState, kOutput, kColumns };

  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void add(const std::vector<Row>& rows);
  // The row of `input`, or -1.
  int rowOf(const QString& input) const;
  void setState(int row, State state);
  void finish(int row, const batch::FinishedJob& job);
  // Rows still waiting when a batch stops.
  void cancelWaiting();
  // Removes a row that has not started.
  bool removeWaiting(int row);
  void clear();
  const Row& row(int r) const { return rows_[static_cast<std::size_t>(r)]; }
  static QString stateText(const Row& row);

 private:
  std::vector<Row> rows_;
};

}  // namespace dovetta::convert_app
