// SPDX-License-Identifier: MIT
// dovetta-cli: the console companion of Dovetta. This file only picks the
// command; each command lives in a file of its own.
#include <csignal>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <iterator>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "cli/commands.h"
#include "documents/libreoffice.h"
#include "io/file_name.h"
#include "io/output_file.h"

namespace dovetta::cli {

void say(const QString& line) {
  const QByteArray bytes = io::shownName(line).toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
}

QString errorLine(const QString& file, const QString& reason) {
  return QStringLiteral("dovetta-cli: %1: %2").arg(file, reason);
}

QString errorLine(const QString& error) { return QStringLiteral("dovetta-cli: ") + error; }

namespace {

QtMessageHandler qtHandler = nullptr;

// Where XDG_RUNTIME_DIR is unset (cron, sudo, containers) Qt Gui says so on
// every start, though drawing needs no runtime folder.
void quietAboutRuntimeFolder(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  if (qtHandler)
    qtHandler(type, context, message);
  else
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

void drawWithoutDisplay() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qtHandler = qInstallMessageHandler(quietAboutRuntimeFolder);
}

QStringList commandArguments(int argc, char* argv[]) {
  // By their bytes: a file's name need not be UTF-8, and Qt's own list
  // would have lost what is not.
  QStringList arguments{QStringLiteral("dovetta-cli ") + QString::fromUtf8(argc > 1 ? argv[1] : "")};
  for (int i = 2; i < argc; ++i) arguments << io::nameFromBytes(QByteArray(argv[i]));
  return arguments;
}

// Qt's help names the program by its path; ours by the command.
QString helpText(const QCommandLineParser& parser, const QStringList& arguments) {
  QString text = parser.helpText();
  const QString program = QCoreApplication::arguments().constFirst();
  if (const qsizetype at = text.indexOf(program); at >= 0) text.replace(at, program.size(), arguments.front());
  return text;
}

// One line for the error, one for where the help is, as coreutils do.
int usageError(const QCommandLineParser&, const QStringList& arguments, const QString& what) {
  say(errorLine(what));
  say(QStringLiteral("Try '%1 --help'.").arg(arguments.front()));
  return 2;
}

namespace {

// Qt's "Unknown option 'bogus'." names the option without its dashes; ours
// as it was typed.
QString parseError(const QCommandLineParser& parser) {
  if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty())
    return QStringLiteral("unknown option '%1%2'").arg(unknown.front().size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), unknown.front());
  QString text = parser.errorText();
  if (text.endsWith(u'.')) text.chop(1);
  if (!text.isEmpty()) text[0] = text[0].toLower();
  return text;
}

}  // namespace

int parseOrExit(QCommandLineParser& parser, const QStringList& arguments) {
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
  parser.addOption(help);
  const QString helpText = cli::helpText(parser, arguments);
  if (!parser.parse(arguments)) return usageError(parser, arguments, parseError(parser));
  if (parser.isSet(help)) {
    std::fputs(helpText.toLocal8Bit().constData(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  return -1;
}

}  // namespace dovetta::cli

namespace {

struct Command {
  const char* name;
  const char* summary;
  int (*run)(int argc, char* argv[]);
};

constexpr Command kCommands[] = {
    {"convert", "Convert SPIonic text and documents to Unicode", dovetta::cli::convertCommand},
    {"chart", "Write the printable chart as PDF, SVG or PNG", dovetta::cli::chartCommand},
    {"keyboard", "Write a Keyman keyboard that types Unicode on SPIonic's keys", dovetta::cli::keyboardCommand},
    {"keys", "Tell which SPIonic keys give a Greek character", dovetta::cli::keysCommand},
};

void usage(std::FILE* to) {
  std::fputs("Usage: dovetta-cli COMMAND [OPTION...] [ARGUMENT...]\n"
             "The console companion of Dovetta, the SPIonic keyboard chart.\n\nCommands:\n",
             to);
  for (const Command& c : kCommands) std::fprintf(to, "  %-10s%s\n", c.name, c.summary);
  std::fputs("\ndovetta-cli COMMAND --help tells more of each.\n\n"
             "Options:\n"
             "  -h, --help     Show this help.\n"
             "  -v, --version  Show the version.\n",
             to);
}

}  // namespace

// An interrupted conversion leaves no temporary file behind, and no
// LibreOffice running.
void dieCleanly(int signal) {
  dovetta::documents::stopLibreOffice();
  dovetta::io::removeUnfinishedOutputs();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

int main(int argc, char* argv[]) {
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, dieCleanly);
  const char* first = argc > 1 ? argv[1] : nullptr;
  if (!first) {
    usage(stderr);
    return 2;
  }
  if (!std::strcmp(first, "-h") || !std::strcmp(first, "--help") || !std::strcmp(first, "--help-all")) {
    usage(stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (!std::strcmp(first, "-v") || !std::strcmp(first, "--version")) {
    std::printf("dovetta-cli %s\n", DOVETTA_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  for (const Command& c : kCommands)
    if (!std::strcmp(first, c.name)) return c.run(argc, argv);
  dovetta::cli::say(QStringLiteral("dovetta-cli: unknown command '%1'").arg(dovetta::io::nameFromBytes(QByteArray(first))));
  dovetta::cli::say(QStringLiteral("Try 'dovetta-cli --help'."));
  return 2;
}
