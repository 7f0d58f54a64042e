// SPDX-License-Identifier: MIT
// dovetta-cli chart [--paper a4|letter] [--mono] [--dpi N] [--force] OUT
#include <cstdio>

#include <unistd.h>

#include <QCommandLineParser>
#include <QGuiApplication>

#include "chart/chart.h"
#include "cli/commands.h"
#include "cli/paper.h"
#include "io/output_file.h"

namespace dovetta::cli {

// Turns a command line into one written chart and an exit status: 0 when it is written or --help
// was asked for, 1 when the output is turned down or fails, 2 on a usage error. Options and output
// are checked first, then chart::drawChart fills a byte array, and that array goes to standard
// output through stdio or to a file through io::writeOutputFile. The page is complete in memory
// before either is written, so an error in drawing leaves the output as it was.
int chartCommand(int argc, char* argv[]) {
  // The chart needs fonts but no display.
  drawWithoutDisplay();
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Writes the chart on one page: each key with what it types alone (lower half)\n"
      "and with Shift (upper half), the legend and a table of every mark key.\n"
      "OUT.pdf is vector, its words text in embedded fonts and the keys' glyphs\n"
      "outlines; OUT.svg is vector, all outlines and no font; OUT.png is an image."));
  const QCommandLineOption paperOption(
      QStringLiteral("paper"),
      QStringLiteral("a4 or letter (default: PAPERSIZE, /etc/papersize, LC_PAPER, as libpaper reads them; else the locale)."),
      QStringLiteral("PAPER"));
  const QCommandLineOption monoOption(QStringLiteral("mono"),
                                      QStringLiteral("For black-and-white printers: greys, and n or w on the mark caps."));
  const QCommandLineOption dpiOption(QStringLiteral("dpi"), QStringLiteral("Dots per inch of a PNG (default 150)."),
                                     QStringLiteral("N"), QStringLiteral("150"));
  const QCommandLineOption forceOption(QStringLiteral("force"), QStringLiteral("Write over OUT where it exists."));
  parser.addOptions({paperOption, monoOption, dpiOption, forceOption});
  parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("OUT.pdf, OUT.svg or OUT.png; - writes the PDF to standard output."));
  const QStringList arguments = commandArguments(argc, argv);
  if (const int exit = parseOrExit(parser, arguments); exit >= 0) return exit;
  // Hides the function of the same name, so the call inside needs its cli:: in front; without it
  // the name would mean the lambda itself.
  const auto usageError = [&](const QString& what) { return cli::usageError(parser, arguments, what); };
  if (parser.positionalArguments().size() != 1) return usageError(QStringLiteral("give one file to write, such as chart.pdf"));
  chart::Options options;
  // The system's paper setting goes before the locale's, and --paper below replaces either.
  options.paper = systemPaper().value_or(chart::defaultPaper());
  if (parser.isSet(paperOption)) {
    const QString paper = parser.value(paperOption).toLower();
    if (paper != u"a4" && paper != u"letter")
      return usageError(QStringLiteral("--paper is a4 or letter, not %1").arg(parser.value(paperOption)));
    options.paper = paper == u"letter" ? chart::Paper::letter : chart::Paper::a4;
  }
  options.mono = parser.isSet(monoOption);
  bool number = false;
  options.dpi = parser.value(dpiOption).toInt(&number);
  // Text that is no number leaves `number` false. 30 and 1200 themselves are taken, 29 and 1201
  // are not, and the check holds for a PDF or SVG too.
  if (!number || options.dpi < 30 || options.dpi > 1200) return usageError(QStringLiteral("--dpi is a number from 30 to 1200"));

  // Drawn in memory, then written out as any output is: into a FIFO or
  // device as it stands, over a file only when whole.
  const QString out = parser.positionalArguments().front();
  const bool toStandardOutput = out == u"-";
  if (toStandardOutput && ::isatty(STDOUT_FILENO)) {
    say(errorLine(out, QStringLiteral("standard output is a terminal; name a file, or send it into a pipe or a file")));
    return 1;
  }
  // As convert does: a file there already is replaced only with --force;
  // a FIFO or a device is written into.
  if (!toStandardOutput && !parser.isSet(forceOption) && io::regularFileId(out)) {
    say(errorLine(out, QStringLiteral("exists; --force writes over it")));
    return 1;
  }
  QByteArray page;
  // The format goes by the extension and "-" has none, so standard output borrows the name
  // chart.pdf; the page still lands in `page`, not in a file of that name.
  if (const QString error = chart::drawChart(toStandardOutput ? QStringLiteral("chart.pdf") : out, options, page); !error.isEmpty()) {
    say(errorLine(error));
    return 1;
  }
  if (toStandardOutput) {
    // fwrite may leave bytes in stdio's buffer, so an error such as a full disk may first show in
    // fflush; both have to succeed before 0 is returned.
    if (std::fwrite(page.constData(), 1, static_cast<std::size_t>(page.size()), stdout) != static_cast<std::size_t>(page.size()) ||
        std::fflush(stdout) != 0) {
      say(errorLine(QStringLiteral("-"), QStringLiteral("standard output could not be written")));
      return 1;
    }
    return 0;
  }
  if (const QString error = io::writeOutputFile(out, page); !error.isEmpty()) {
    say(errorLine(error));
    return 1;
  }
  return 0;
}

}  // namespace dovetta::cli
