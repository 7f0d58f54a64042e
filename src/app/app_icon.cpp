// SPDX-License-Identifier: MIT
#include "app/app_icon.h"

namespace dovetta {

// One id serves as theme icon name and built-in SVG file name.
QIcon applicationIcon(const QString& desktopId) {
  return QIcon::fromTheme(desktopId, QIcon(QStringLiteral(":/icons/%1.svg").arg(desktopId)));
}

}  // namespace dovetta
