// dovetta-cli: the console companion. Argument parsing and nothing else;
// the work is done in src/convert/.
//   dovetta-cli convert [--font NAME] [--strict] [-o OUT] [FILE...]
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
  for (const QString& f : files) documents += documentKind(f) == DocumentKind::docx || documentKind(f) == DocumentKind::odt;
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
        say(QStringLiteral("%1: an older format; save it as .docx in your word processor first, then convert that").arg(where));
        counts.failed = true;
        continue;
      case DocumentKind::docx:
      case DocumentKind::odt: {
        const QString target = out.isEmpty() ? convertedDocumentPath(f) : out;
        const DocumentOutcome o = convertDocument(f, target, parser.value(fontOption));
        if (!o.error.isEmpty()) {
          say(QStringLiteral("%1: %2").arg(where, o.error));
          counts.failed = true;
          continue;
        }
        for (const DocumentWarning& w : o.warnings) report(QStringLiteral("%1 (%2)").arg(where, w.part), w.warning);
        counts.warnings += static_cast<int>(o.warnings.size());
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

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("dovetta-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(DOVETTA_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "The console companion of Dovetta, the SPIonic keyboard chart.\n\n"
      "Commands:\n"
      "  convert   Convert SPIonic text and documents to Unicode\n\n"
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
  say(QStringLiteral("dovetta-cli: no command \"%1\"; dovetta-cli --help lists them").arg(command));
  return 1;
}
