// SPDX-License-Identifier: MIT
// Dovetta Converter: a window to convert SPIonic documents in, for those who
// never open a console. Files and folders given on the command line (as the
// desktop's "Open with" gives them) are converted at once.
#include <QApplication>
#include <QIcon>
#include <QSettings>

#include "convert_app/converter_window.h"
#include "io/file_name.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Dovetta Converter"));
  QApplication::setDesktopFileName(QStringLiteral("com.marnholt.Dovetta.Converter"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("com.marnholt.Dovetta.Converter")));
  QSettings settings(QStringLiteral("Marnholt"), QStringLiteral("Dovetta"));
  dovetta::convert_app::ConverterWindow window(settings);
  window.show();
  // By their bytes: a file's name need not be UTF-8.
  QStringList paths;
  for (int i = 1; i < argc; ++i) paths << dovetta::io::nameFromBytes(QByteArray(argv[i]));
  window.convert(paths);
  return app.exec();
}
