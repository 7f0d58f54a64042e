// SPDX-License-Identifier: MIT
// Renders the main window offscreen into a PNG, for the README:
//   dovetta-screenshot [--scale N] [--shifted] [--number-row] OUT.png
// --scale renders at N device pixels to the table's pixel, --shifted latches
// Shift first, and --number-row keeps only the top row of keys.
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QTemporaryDir>

#include "app/form1.h"
#include "app/picture_widget.h"

namespace {

void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

int usage() {
  std::fputs("usage: dovetta-screenshot [--scale N] [--shifted] [--number-row] OUT.png\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  const char* out = nullptr;
  const char* scale = "1";
  bool shifted = false, numberRow = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc)
      scale = argv[++i];
    else if (std::strcmp(argv[i], "--shifted") == 0)
      shifted = true;
    else if (std::strcmp(argv[i], "--number-row") == 0)
      numberRow = true;
    else if (argv[i][0] != '-' && !out)
      out = argv[i];
    else
      return usage();
  }
  if (!out) return usage();

  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_SCALE_FACTOR", scale);
  // Keep the user's remembered position out of it.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication app(argc, argv);
  dovetta::TForm1 form;
  form.show();
  QWidget* picture = form.pictureWidget();
  if (shifted) {
    const QPoint leftShift(20, 72);
    send(picture, QEvent::MouseMove, leftShift, Qt::NoButton, Qt::NoButton);
    send(picture, QEvent::MouseButtonPress, leftShift, Qt::LeftButton, Qt::LeftButton);
    send(picture, QEvent::MouseButtonRelease, leftShift, Qt::LeftButton, Qt::NoButton);
  }
  // Point at the 1 key, so that the status bar shows what it gives.
  send(picture, QEvent::MouseMove, QPoint(30, 15), Qt::NoButton, Qt::NoButton);
  QApplication::processEvents();
  const QPixmap shot = numberRow ? form.grab(QRect(0, 4, 303, 23)) : form.grab();
  if (!shot.save(QString::fromLocal8Bit(out))) {
    std::fprintf(stderr, "dovetta-screenshot: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
