// SPDX-License-Identifier: MIT
// dovetta-cli keys: which SPIonic keys give a Greek character, in the order
// they are typed, each with its name as the chart gives it.
//   dovetta-cli keys ᾧ Ἄ
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "cli/commands.h"
#include "convert/to_spionic.h"

namespace dovetta::cli {

// Returns 0 when every character has keys, 1 when one has none or the output fails, and 2 for
// wrong usage.
int keysCommand(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Prints the SPIonic keys that give each Greek character, in the order they are\n"
      "typed, with each key's name as the chart gives it: marks after a small letter,\n"
      "breathings and accents before a capital. Composed or decomposed characters,\n"
      "one or several, or whole words."));
  parser.addPositionalArgument(QStringLiteral("TEXT"), QStringLiteral("Greek characters or words."), QStringLiteral("TEXT..."));
  const QStringList arguments = commandArguments(argc, argv);
  if (const int exit = parseOrExit(parser, arguments); exit >= 0) return exit;
  if (parser.positionalArguments().isEmpty()) return usageError(parser, arguments, QStringLiteral("which characters?"));

  bool missing = false;
  for (const QString& argument : parser.positionalArguments()) {
    for (const convert::Keys& k : convert::keysOf(argument.toStdU32String())) {
      // The complaint goes to stderr and the loop goes on, so the other characters still get their
      // lines; only the exit code remembers it.
      if (k.keys.empty()) {
        say(errorLine(QString::fromStdString(k.shown), QStringLiteral("the font has no keys that give it")));
        missing = true;
        continue;
      }
      // For ᾧ the keys become w(=| without blanks, while names lists each key, a colon and its
      // name, parted by semicolons.
      QString keys, names;
      for (const convert::Key& key : k.keys) {
        keys += QLatin1Char(key.key);
        if (!names.isEmpty()) names += QStringLiteral("; ");
        names += QString(QLatin1Char(key.key)) + QStringLiteral(": ") + QString::fromStdString(key.name);
      }
      // All three values go through one arg() call, so a percent sign in one of them is not taken
      // for a placeholder.
      std::fputs(QStringLiteral("%1  %2  %3\n").arg(QString::fromStdString(k.shown), keys, names).toUtf8().constData(), stdout);
    }
  }
  // Buffered output may fail only when flushed, for instance on a full disk.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 1;
  return missing ? 1 : 0;
}

}  // namespace dovetta::cli
