// SPDX-License-Identifier: MIT
// dovetta-cli keyboard [--source] OUT.kmp: a keyboard for Keyman that types
// Unicode Greek on SPIonic's keys.
#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>

#include "chart/chart.h"
#include "cli/commands.h"
#include "io/output_file.h"
#include "typing/kmn_source.h"
#include "typing/kmx.h"
#include "typing/package.h"
#include "typing/spionic_keys.h"

namespace dovetta::cli {
namespace {

// The raw string ends at the first closing parenthesis followed by a double quote, so the page's
// text may not hold that pair. Its picture is named chart.png, the same name keyboardCommand hands
// to drawChart.
const char kWelcome[] = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>SPIonic keys, Unicode Greek</title></head>
<body>
<h1>SPIonic keys, Unicode Greek</h1>
<p>Type polytonic Greek with the keys of the SPIonic font, in its order, and get Unicode
that every font and every colleague can read.</p>
<ul>
<li>Marks go after a small letter, in any order: <code>lo/goj</code> gives λόγος, <code>w(=|</code> gives ᾧ.</li>
<li>Breathings and accents of a capital go before it: <code>)/A</code> gives Ἄ. Until the capital
comes they show on their own; typed after a capital, they join it when the word ends.</li>
<li>Dot below, macron, overline, dieresis and iota subscript go after their letter, small or capital.</li>
<li>7 carries marks after a blank; elsewhere it is a no-break space. Backspace takes back a mark.</li>
</ul>
<p><img src="chart.png" alt="The keys: each cap shows what it types alone and with Shift." style="max-width:100%"></p>
</body></html>
)";

}  // namespace

// Everything is made in memory first and written last, so a chart or package that fails leaves no
// file behind. Returns 0 when all is written, 1 when a step fails and 2 for wrong usage.
int keyboardCommand(int argc, char* argv[]) {
  // Has to run before the QGuiApplication is made, since Qt picks its platform plugin from
  // QT_QPA_PLATFORM at that moment.
  drawWithoutDisplay();  // the chart in the package
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Writes a keyboard package for Keyman (OUT.kmp) that types Unicode polytonic\n"
      "Greek on SPIonic's keys, in SPIonic's order: once a word is ended, the text is\n"
      "what dovetta-cli convert gives for the same keys. Keyman's installers on Linux\n"
      "(km-package-install), Windows and macOS, and its phone apps, open it."));
  const QCommandLineOption sourceOption(QStringLiteral("source"),
                                        QStringLiteral("Write the keyboard's source beside it too, as OUT.kmn, for Keyman Developer."));
  parser.addOption(sourceOption);
  parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("OUT.kmp"));
  const QStringList arguments = commandArguments(argc, argv);
  // -1 means go on; 0 and above are exit codes, such as 0 after --help and 2 after an unknown
  // option.
  if (const int exit = parseOrExit(parser, arguments); exit >= 0) return exit;
  if (parser.positionalArguments().size() != 1)
    return usageError(parser, arguments, QStringLiteral("give one file to write, such as spionic.kmp"));
  const QString out = parser.positionalArguments().front();
  const QFileInfo info(out);
  // The suffix is what follows the last dot, in either case: a.b.KMP passes, a.kmp.zip does not.
  if (info.suffix().compare(QStringLiteral("kmp"), Qt::CaseInsensitive) != 0) {
    say(errorLine(out, QStringLiteral("a keyboard package is written as NAME.kmp")));
    return 1;
  }

  typing::Keyboard keyboard = typing::spionicKeyboard();
  keyboard.name = u"SPIonic keys, Unicode Greek";
  keyboard.version = QStringLiteral(DOVETTA_VERSION).toStdU16String();
  keyboard.copyright = u"\u00A9 Marnholt";
  keyboard.languages = u"grc";
  const std::vector<std::uint8_t> kmx = typing::kmxFile(keyboard);

  chart::Options options;
  options.paper = chart::defaultPaper();
  options.dpi = 100;
  QByteArray chartPng;
  if (const QString error = chart::drawChart(QStringLiteral("chart.png"), options, chartPng); !error.isEmpty()) {
    say(errorLine(error));
    return 1;
  }
  // The compiled keyboard is binary and may hold zero bytes, so its QByteArray is made with an
  // explicit length; the welcome page is text and ends at its terminating zero.
  const QByteArray package = typing::kmpPackage({QStringLiteral("spionic_keys"), QString::fromStdU16String(keyboard.name),
                                                 QStringLiteral(DOVETTA_VERSION), QString::fromStdU16String(keyboard.copyright),
                                                 QStringLiteral("Marnholt"), QStringLiteral("grc"), QStringLiteral("Ancient Greek"),
                                                 QByteArray(reinterpret_cast<const char*>(kmx.data()), static_cast<qsizetype>(kmx.size())),
                                                 QByteArray(kWelcome), chartPng});
  // An empty result is the only sign of failure here, so the message can give no closer reason.
  if (package.isEmpty()) {
    say(errorLine(out, QStringLiteral("the package could not be made")));
    return 1;
  }
  if (const QString error = io::writeOutputFile(out, package); !error.isEmpty()) {
    say(errorLine(error));
    return 1;
  }
  // The package is already in place at this point: if the source cannot be written, the command
  // returns 1 but OUT.kmp stays.
  if (parser.isSet(sourceOption)) {
    // Only the last suffix is exchanged: fonts/a.b.kmp gives fonts/a.b.kmn, and a bare spionic.kmp
    // gives ./spionic.kmn.
    const QString source = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".kmn");
    if (const QString error = io::writeOutputFile(source, QByteArray::fromStdString(typing::kmnSource(keyboard))); !error.isEmpty()) {
      say(errorLine(error));
      return 1;
    }
  }
  return 0;
}

}  // namespace dovetta::cli
