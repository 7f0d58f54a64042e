// SPDX-License-Identifier: MIT
#include "app/error_report.h"

#include <cstdio>

#include <QApplication>
#include <QMessageBox>

namespace dovetta {

// Writes the error to standard error first, then blocks in a modal box until the user closes it.
void HandleException(const std::exception& error, QWidget* parent, const std::string& detail) {
  const QString text = QString::fromLocal8Bit(error.what());
  if (detail.empty())
    std::fprintf(stderr, "%s\n", error.what());
  else
    std::fprintf(stderr, "%s (%s)\n", error.what(), detail.c_str());
  // Flushed before the box opens, so the line is out while exec() waits.
  std::fflush(stderr);
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Dovetta"), text, QMessageBox::Ok, parent);
  box.setInformativeText(QString::fromStdString(detail));
  box.exec();
}

}  // namespace dovetta
