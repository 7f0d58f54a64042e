// Renders the main window offscreen into a PNG, for the README:
//   dovetta-screenshot docs/screenshot.png
#include <cstdio>

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/form1.h"
#include "app/picture_widget.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: dovetta-screenshot OUT.png\n", stderr);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Keep the user's remembered position out of it.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication app(argc, argv);
  dovetta::TForm1 form;
  form.show();
  // Point at the 1 key, so that the status bar shows what it gives.
  QWidget* picture = form.pictureWidget();
  const QPoint at(30, 15);
  QMouseEvent move(QEvent::MouseMove, at, picture->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(picture, &move);
  QApplication::processEvents();
  if (!form.grab().save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "dovetta-screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
