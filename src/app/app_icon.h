// SPDX-License-Identifier: MIT
#pragma once
// The icons the windows show in the title bar and the task bar.

#include <QIcon>
#include <QString>

namespace dovetta {

// The desktop's icon of that id, as installed in the icon theme (hicolor),
// or else the same SVG built into the program, so that a build that was
// never installed shows it too.
QIcon applicationIcon(const QString& desktopId);

}  // namespace dovetta
