// SPDX-License-Identifier: MIT
#include "app/error_report.h"

#include <cstdio>

#include <QApplication>
#include <QMessageBox>

namespace dovetta {

void HandleException(const std::exception& error, QWidget* parent) {
  const QString text = QString::fromLocal8Bit(error.what());
  std::fprintf(stderr, "%s\n", error.what());
  std::fflush(stderr);
  QMessageBox::critical(parent, QApplication::applicationDisplayName(), text);
}

}  // namespace dovetta
