// dovetta-cli: the console companion. Argument parsing and nothing else;
// the work is done in src/convert/.
//   dovetta-cli convert [--font NAME] [--strict] [-o OUT] [FILE...]
//   dovetta-cli chart [--paper a4|letter] [--mono] [--dpi N] OUT
#include <cstdio>

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "chart/chart.h"
#include "convert/documents.h"
#include "convert/spionic.h"

namespace {

using namespace dovetta::convert;

void say(const QString& line) {
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

void report(const QString& where, const Warning& w) {
  say(QStringLiteral("%1:%2:%3: warning: %4").arg(where).arg(w.line).arg(w.column).arg(QString::fromStdString(w.message)));
}

struct Counts {
  int warnings = 0;
  bool failed = false;
};

// Text from a file, or from standard input for "-".
bool readAll(const QString& path, QByteArray& bytes) {
  QFile f;
  const bool ok = path == u"-" ? f.open(stdin, QIODevice::ReadOnly) : (f.setFileName(path), f.open(QIODevice::ReadOnly));
  if (!ok) return false;
  bytes = f.readAll();
  return f.error() == QFileDevice::NoError;
}

int convertCommand(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Converts SPIonic-encoded text to Unicode. Text files and standard input go to\n"
      "standard output; .docx and .odt documents go to new files, NAME-unicode.docx."));
  parser.addHelpOption();
  const QCommandLineOption fontOption(QStringLiteral("font"),
                                      QStringLiteral("The Unicode font for converted document text (default: Times New Roman)."),
                                      QStringLiteral("NAME"), QStringLiteral("Times New Roman"));
  const QCommandLineOption strictOption(QStringLiteral("strict"), QStringLiteral("Exit with status 1 when there were warnings."));
  const QCommandLineOption outOption({QStringLiteral("o"), QStringLiteral("output")},
                                     QStringLiteral("Write to OUT instead of standard output or NAME-unicode.docx."),
                                     QStringLiteral("OUT"));
  parser.addOptions({fontOption, strictOption, outOption});
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Text files or documents; none, or -, for standard input."),
                               QStringLiteral("[FILE...]"));
  parser.process(arguments);

  QStringList files = parser.positionalArguments();
  if (files.isEmpty()) files << QStringLiteral("-");
  const QString out = parser.value(outOption);
  int documents = 0;
  for (const QString& f : files) documents += documentKind(f) != DocumentKind::text;
  if (!out.isEmpty() && documents > 0 && files.size() > 1) {
    say(QStringLiteral("dovetta-cli: -o takes one document, or text files only"));
    return 1;
  }
  for (const QString& f : files) {
    if (!out.isEmpty() && f != u"-" && QFileInfo(out).exists() && QFileInfo(out).canonicalFilePath() == QFileInfo(f).canonicalFilePath()) {
      say(QStringLiteral("dovetta-cli: %1: the output would overwrite the input").arg(f));
      return 1;
    }
  }

  Counts counts;
  QByteArray text;  // the converted text files, in order
  for (const QString& f : files) {
    const QString where = f == u"-" ? QStringLiteral("<stdin>") : f;
    switch (documentKind(f)) {
      case DocumentKind::olderFormat:
      case DocumentKind::docx:
      case DocumentKind::odt: {
        const QString target = out.isEmpty() ? convertedDocumentPath(f) : out;
        const DocumentOutcome o = convertDocument(f, target, parser.value(fontOption));
        if (!o.error.isEmpty()) {
          say(QStringLiteral("%1: %2").arg(where, o.error));
          counts.failed = true;
          continue;
        }
        for (const DocumentWarning& w : o.warnings) say(w.line(where));
        if (!o.restLine(where).isEmpty()) say(o.restLine(where));
        counts.warnings += o.warningCount;
        say(QStringLiteral("%1: %2 runs of SPIonic text converted into %3").arg(where).arg(o.runs).arg(target));
        continue;
      }
      case DocumentKind::text:
        break;
    }
    QByteArray bytes;
    if (!readAll(f, bytes)) {
      say(QStringLiteral("%1: cannot read it").arg(where));
      counts.failed = true;
      continue;
    }
    const Converted c = fromSpionicBytes(bytes.toStdString());
    if (c.readAsWindows1252) say(QStringLiteral("%1: not UTF-8; read as Windows-1252").arg(where));
    for (const Warning& w : c.warnings) report(where, w);
    counts.warnings += static_cast<int>(c.warnings.size());
    text += QByteArray::fromStdString(c.text);
  }

  const bool anyText = documents < files.size();
  if (anyText) {
    if (out.isEmpty()) {
      std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
      std::fflush(stdout);
    } else {
      QSaveFile file(out);
      if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        say(QStringLiteral("dovetta-cli: cannot write %1: %2").arg(out, file.errorString()));
        return 1;
      }
    }
  }
  if (counts.failed) return 1;
  return parser.isSet(strictOption) && counts.warnings > 0 ? 1 : 0;
}

int chartCommand(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Writes the chart on one page: the four layers, the legend and every mark key.\n"
      "OUT.pdf and OUT.svg are vector, with the fonts embedded; OUT.png is an image."));
  parser.addHelpOption();
  const QCommandLineOption paperOption(QStringLiteral("paper"), QStringLiteral("a4 or letter (default from the locale)."),
                                       QStringLiteral("PAPER"));
  const QCommandLineOption monoOption(QStringLiteral("mono"),
                                      QStringLiteral("For black-and-white printers: greys, and n or w on the mark caps."));
  const QCommandLineOption dpiOption(QStringLiteral("dpi"), QStringLiteral("Dots per inch of a PNG (default 150)."),
                                     QStringLiteral("N"), QStringLiteral("150"));
  parser.addOptions({paperOption, monoOption, dpiOption});
  parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("OUT.pdf, OUT.svg or OUT.png."));
  parser.process(arguments);
  if (parser.positionalArguments().size() != 1) {
    say(QStringLiteral("dovetta-cli chart: give one file to write, such as chart.pdf"));
    return 1;
  }
  dovetta::chart::Options options;
  options.paper = dovetta::chart::defaultPaper();
  if (parser.isSet(paperOption)) {
    const QString paper = parser.value(paperOption).toLower();
    if (paper != u"a4" && paper != u"letter") {
      say(QStringLiteral("dovetta-cli chart: --paper is a4 or letter, not %1").arg(parser.value(paperOption)));
      return 1;
    }
    options.paper = paper == u"letter" ? dovetta::chart::Paper::letter : dovetta::chart::Paper::a4;
  }
  options.mono = parser.isSet(monoOption);
  bool number = false;
  options.dpi = parser.value(dpiOption).toInt(&number);
  if (!number || options.dpi < 30 || options.dpi > 1200) {
    say(QStringLiteral("dovetta-cli chart: --dpi is a number from 30 to 1200"));
    return 1;
  }
  const QString error = dovetta::chart::writeChart(parser.positionalArguments().front(), options);
  if (!error.isEmpty()) {
    say(QStringLiteral("dovetta-cli chart: %1").arg(error));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The chart needs fonts but no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("dovetta-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(DOVETTA_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "The console companion of Dovetta, the SPIonic keyboard chart.\n\n"
      "Commands:\n"
      "  convert   Convert SPIonic text and documents to Unicode\n"
      "  chart     Write the printable chart as PDF, SVG or PNG\n\n"
      "dovetta-cli COMMAND --help tells more of each."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command to run."), QStringLiteral("COMMAND"));
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
  parser.process(app);

  const QStringList positional = parser.positionalArguments();
  if (positional.isEmpty()) parser.showHelp(1);
  const QString command = positional.front();
  QStringList rest = positional.mid(1);
  rest.prepend(QStringLiteral("dovetta-cli ") + command);
  if (command == u"convert") return convertCommand(rest);
  if (command == u"chart") return chartCommand(rest);
  say(QStringLiteral("dovetta-cli: no command \"%1\"; dovetta-cli --help lists them").arg(command));
  return 1;
}
