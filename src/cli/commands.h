// SPDX-License-Identifier: MIT
#pragma once
// The commands of dovetta-cli, each in a file of its own, and what they
// share: one way to say a line and to tell a usage error.

#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace dovetta::cli {

// One line on standard error; the bytes of a file's name that are not
// UTF-8 are shown as \xHH.
void say(const QString& line);

// "dovetta-cli: FILE: reason"
QString errorLine(const QString& file, const QString& reason);
// The same for an error that names its file already ("FILE: reason"), as
// the io layer's do.
QString errorLine(const QString& error);

// Before a QGuiApplication of a command that draws: fonts, no display, and
// no word on a missing runtime folder.
void drawWithoutDisplay();

// The command's arguments, its name ("dovetta-cli convert") first; file
// names as io/file_name.h keeps them.
QStringList commandArguments(int argc, char* argv[]);

// Parses `arguments` (the command's name first). On --help prints the help
// on standard output and returns 0; on a usage error prints the error and
// where the help is on standard error and returns 2; otherwise returns -1.
int parseOrExit(QCommandLineParser& parser, const QStringList& arguments);

// A usage error found after parsing: the line "dovetta-cli: what", then
// "Try 'dovetta-cli COMMAND --help'.", on standard error. Returns 2, the
// exit status.
int usageError(const QCommandLineParser& parser, const QStringList& arguments, const QString& what);

// Each takes its own application object: `convert` a QCoreApplication,
// `chart` and `keyboard` a QGuiApplication, for the chart they draw.
int convertCommand(int argc, char* argv[]);
int chartCommand(int argc, char* argv[]);
int keyboardCommand(int argc, char* argv[]);
int keysCommand(int argc, char* argv[]);

}  // namespace dovetta::cli
