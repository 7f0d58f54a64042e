// SPDX-License-Identifier: MIT
// Dovetta Converter: a window to convert SPIonic documents in, for those who
// never open a console. Files and folders given on the command line (as the
// desktop's "Open with" gives them) are converted at once.
#include <QApplication>
#include <QIcon>
#include <QSettings>

#include "app/app_icon.h"
#include "app/console_help.h"
#include "convert_app/converter_window.h"
#include "io/file_name.h"

namespace {

const char kHelp[] =
    "Usage: dovetta-convert [options] [FILE...]\n"
    "Converts SPIonic documents and text files into Unicode, in a window.\n"
    "Dovetta Converter runs the batch of dovetta-cli convert -r: drop files or\n"
    "folders on its window, or choose them, and each is written beside its input\n"
    "as NAME-unicode.EXT, or into a folder chosen. Outputs that exist are never\n"
    "replaced without asking.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help.\n"
    "  -v, --version  Show the version.\n"
    "\n"
    "Arguments:\n"
    "  FILE           Documents, text files or folders, converted at once.\n";

}  // namespace

int main(int argc, char* argv[]) {
  if (const auto exit = dovetta::answerOnConsole(argc, argv, kHelp, "dovetta-convert " DOVETTA_VERSION "\n")) return *exit;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Dovetta Converter"));
  QApplication::setDesktopFileName(QStringLiteral("com.marnholt.Dovetta.Converter"));
  QApplication::setWindowIcon(dovetta::applicationIcon(QStringLiteral("com.marnholt.Dovetta.Converter")));
  QSettings settings(QStringLiteral("Marnholt"), QStringLiteral("Dovetta"));
  dovetta::convert_app::ConverterWindow window(settings);
  window.show();
  // By their bytes: a file's name need not be UTF-8.
  QStringList paths;
  for (int i = 1; i < argc; ++i) paths << dovetta::io::nameFromBytes(QByteArray(argv[i]));
  window.convert(paths);
  return app.exec();
}
