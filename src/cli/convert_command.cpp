// SPDX-License-Identifier: MIT
// dovetta-cli convert: SPIonic text and documents into Unicode, one file or
// whole folders.
//   dovetta-cli convert [--font NAME] [--strict] [--force] [--as-typed] [-o OUT] [FILE...]
//   dovetta-cli convert --from beta-code [FILE...]
//   dovetta-cli convert --to spionic [FILE...]
//   dovetta-cli convert -r [--output-dir OUT] [--jobs N] [--text] DIR...
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include "batch/batch.h"
#include "batch/job.h"
#include "batch/run.h"
#include "cli/commands.h"
#include "documents/documents.h"
#include "io/file_name.h"
#include "io/output_file.h"

namespace dovetta::cli {
namespace {

using documents::DocumentKind;
using batch::FileReport;
using batch::FileResult;
using batch::Inputs;
using batch::kindOf;
using batch::Result;
using batch::Settings;
using batch::refusal;

// Runs conversions for the command line in one of two ways: convertFiles takes files and standard
// input by name, convertFolders walks folders and runs jobs with a progress bar. convertCommand
// reads the options into one Settings, refuses combinations that do not go together, and picks
// between the two. Messages of the conversions pass through sayLine, which drops what --quiet
// leaves out; `quiet` and `verbose` are shared by the whole file and have to be set before the
// first conversion. Results are counted on the way, and the exit status is made from the counts,
// with --strict turning warnings into a failure.
QString shown(const QString& path) { return path == u"-" ? QStringLiteral("<stdin>") : path; }

// --quiet and --verbose, for the whole command.
bool quiet = false, verbose = false;

// A warning, or the count of those not shown: what --quiet keeps besides errors.
bool isWarning(const QString& text) { return text.contains(u": warning: ") || text.contains(u" more warnings not shown"); }

// A line of a conversion as the console says it: an error names the program.
void sayLine(const batch::Line& line) {
  // Errors carry a flag, but warnings are known by their wording alone: one reworded without the
  // phrases in isWarning would be lost under --quiet.
  if (quiet && !line.error && !isWarning(line.text)) return;
  say(line.error ? errorLine(line.text) : line.text);
}

// With --verbose, each file as its conversion starts.
void sayStart(const QString& file) {
  if (verbose) say(QStringLiteral("%1: converting").arg(file));
}

// ---- Standard input --------------------------------------------------------

// Standard input, looked at by its first bytes as any file is. A regular
// file is read where it stands and keeps its place; what a pipe gave is
// kept, to be read first.
struct StandardInput {
  DocumentKind kind = DocumentKind::text;
  // Empty for a regular file, whose position was not moved. Otherwise these bytes are gone from
  // the pipe and have to go before whatever is read next.
  std::string taken;  // from a pipe
};

// Reads up to 4096 bytes to judge the kind. It is to be called once for a run: on a pipe a second
// call would take the bytes after the first ones, so convertFiles keeps the result.
StandardInput lookAtStandardInput() {
  StandardInput in;
  std::string head(4096, '\0');
  std::size_t got = 0;
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
    // Standard input may have been handed over partly read, so the look starts at its present
    // offset, not at 0. pread leaves that offset alone, and the conversion later reads the same
    // bytes again. Where lseek fails, its -1 becomes 0.
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    ssize_t n;
    do n = ::pread(STDIN_FILENO, head.data(), head.size(), std::max<off_t>(at, 0));
    while (n < 0 && errno == EINTR);
    got = static_cast<std::size_t>(std::max<ssize_t>(n, 0));
  } else {
    // A pipe may give less than was asked for, so reads are added up until the buffer is full or
    // the input ends: 1000 bytes first, then up to 3096 more.
    while (got < head.size()) {
      const ssize_t n = ::read(STDIN_FILENO, head.data() + got, head.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // an error is met again, and told, when the text is read
      got += static_cast<std::size_t>(n);
    }
    // Cut to the bytes that came; the zeros that fill the rest of `head` would otherwise end up in
    // the text.
    in.taken.assign(head.data(), got);
  }
  in.kind = documents::documentKindOf(QByteArray(head.data(), static_cast<qsizetype>(got)));
  return in;
}

// A document on standard input: read whole, within the limits of any
// document, then converted as one.
FileResult convertStandardInputDocument(const StandardInput& in, const QString& target, const Inputs& inputs, const Settings& settings) {
  FileReport report(shown(QStringLiteral("-")), sayLine);
  // Asked before the rest of the input is read, so a target that is turned down costs no wait on a
  // long pipe.
  if (const auto no = refusal(target, inputs, settings)) {
    report.add(*no);
    return {Result::failed};
  }
  QByteArray rest;
  if (const QString error = io::readAll(STDIN_FILENO, rest); !error.isEmpty()) {
    report.error(error);
    return {Result::failed};
  }
  // The order matters for a pipe, where `rest` starts right after `taken`. For a regular file
  // `taken` is empty and `rest` holds everything from the offset on.
  const QByteArray bytes = QByteArray::fromStdString(in.taken) + rest;
  const documents::DocumentOutcome o = in.kind == DocumentKind::olderFormat
                                         ? documents::convertOlderDocumentBytes(bytes, {}, settings.font, settings.to, 120, settings.options())
                                         : documents::convertDocumentBytes(bytes, settings.font, {}, settings.options());
  return batch::finishDocument(o, target, report, false, batch::outputRules(settings, true));
}

// After the conversions, how many marks were read as punctuation, and how
// to keep them as they were typed; nothing where there were none.
QString notesSummary(std::size_t notes) {
  if (notes == 0) return {};
  return QStringLiteral("%1 read as %2 (see the notes); --as-typed keeps every mark as typed")
      .arg(batch::plural(notes, "mark", "marks"),
           notes == 1 ? QStringLiteral("an elision or a quotation mark") : QStringLiteral("elisions or quotation marks"));
}

// ---- Files on the command line --------------------------------------------

int convertFiles(QStringList files, const QString& output, bool strict, const Settings& settings) {
  if (files.isEmpty()) files << QStringLiteral("-");
  // Holds the identities of all the regular files named, gathered before the first output is
  // written, and goes to refusal with each target, so files later in the list are known there from
  // the start.
  Inputs inputs;
  for (const QString& f : files)
    if (const auto id = io::regularFileId(f)) inputs.ids.push_back(*id);

  bool failed = false;
  std::size_t warnings = 0, notes = 0;
  // A skipped document counts as one warning more, which is how --strict gives status 1 for it. A
  // failure is remembered and the remaining files still get their turn.
  const auto counted = [&](const FileResult& r) {
    warnings += r.warnings + (r.result == Result::skipped ? 1 : 0);
    notes += r.notes;
    failed = failed || r.result == Result::failed;
  };
  // Also says the summary of notes, so it is called once, at the return. With one warning and no
  // failure it gives 0, or 1 under --strict.
  const auto exitStatus = [&](bool otherFailure = false) {
    if (const QString line = notesSummary(notes); !line.isEmpty()) say(QStringLiteral("dovetta-cli: ") + line);
    return failed || otherFailure || (strict && warnings > 0) ? 1 : 0;
  };

  // Documents, each once, with the outputs of all of them decided before
  // the first is written; then the text files, in order, into one output.
  std::vector<batch::Input> documents;
  std::vector<io::FileId> documentIds;
  QStringList texts;
  std::optional<StandardInput> standardInput;
  // Each file read once for its kind and its output's, in order.
  std::vector<batch::Input> named;
  for (const QString& f : files)
    if (f != u"-") named.push_back({f, DocumentKind::text, {}, {}});
  batch::classifyAll(named, settings.to, 1);
  // `named` is `files` without its "-" entries, in the same order, so `next` moves on for real
  // names alone. For a.docx - b.txt it stands at b.txt once a.docx is taken; a "-" must not
  // advance it.
  auto next = named.begin();
  for (const QString& f : files) {
    if (f == u"-") {
      // Looked at on the first "-" only, since looking takes bytes from a pipe. A document found
      // here is left out of `texts` and dealt with after the loop.
      if (!standardInput) standardInput = lookAtStandardInput();
      if (standardInput->kind == DocumentKind::text) texts << f;
      continue;
    }
    const batch::Input& input = *next++;
    if (input.kind == DocumentKind::text) {
      texts << f;
      continue;
    }
    const auto id = io::regularFileId(f);
    // Compared by file identity, not by name, so a.docx and ./a.docx count as one. Text files are
    // not checked this way: one given twice is converted twice into the output.
    if (id && std::find(documentIds.begin(), documentIds.end(), *id) != documentIds.end()) {
      say(QStringLiteral("%1: given twice; converted once").arg(f));
      continue;
    }
    if (id) documentIds.push_back(*id);
    // Such a document is told and passed over, not the end of the run; the other files are still
    // converted and the status becomes 1.
    if (settings.toSpionic || settings.from != convert::Scheme::spionic) {
      say(errorLine(shown(f), QStringLiteral("a document; --to spionic and --from beta-code convert text files only")));
      failed = true;
      continue;
    }
    documents.push_back(input);
  }

  // Decided before any conversion starts, so a refusal here leaves the other files named
  // untouched.
  if (standardInput && standardInput->kind != DocumentKind::text) {
    if (settings.toSpionic || settings.from != convert::Scheme::spionic) {
      say(errorLine(shown(QStringLiteral("-")), QStringLiteral("a document; --to spionic and --from beta-code convert text files only")));
      return 1;
    }
    if (files.size() > 1) {
      say(errorLine(shown(QStringLiteral("-")), QStringLiteral("a document on standard input is converted alone")));
      return 1;
    }
    sayStart(shown(QStringLiteral("-")));
    const FileResult r = convertStandardInputDocument(*standardInput, output.isEmpty() ? QStringLiteral("-") : output, inputs, settings);
    counted(r);
    return exitStatus();
  }

  // Takes all the documents together, because whether two of them want the same output shows only
  // when both are known. Entry i belongs to documents[i], which the loops below rely on.
  const std::vector<batch::Output> targets = batch::decideOutputs(documents, {});
  // The older formats among them go through one LibreOffice, in one go.
  Settings withOffice = settings;
  std::optional<documents::LibreOfficeBatch> office;
  if (const auto found = documents::libreOffice())
    for (std::size_t i = 0; i < documents.size(); ++i)
      if (documents[i].kind == DocumentKind::olderFormat && targets[i].refusal.isEmpty() &&
          !refusal(output.isEmpty() ? targets[i].path : output, inputs, settings)) {
        // Created at the first older document that will really be converted, so without one no
        // batch is made. `withOffice` keeps a pointer into `office`, which therefore has to stay
        // in place until the loop below is done.
        if (!office) withOffice.office = &office.emplace(*found, documents::olderFormatTarget(settings.to));
        // Every file has to be added before the conversions begin, or it would miss the shared
        // LibreOffice run.
        office->add(documents[i].path);
      }
  for (std::size_t i = 0; i < documents.size(); ++i) {
    sayStart(documents[i].path);
    FileReport report(documents[i].path, sayLine);
    // A clash of outputs fails this document alone, with the reason decideOutputs gave; the ones
    // after it go on.
    if (!targets[i].refusal.isEmpty()) {
      report.error(targets[i].refusal);
      counted({Result::failed});
      continue;
    }
    counted(batch::convertOneDocument(documents[i].path, documents[i].kind, output.isEmpty() ? targets[i].path : output, inputs, withOffice,
                                      report, false, std::nullopt, !output.isEmpty()));
  }
  // With documents alone no text output is opened, so standard output is not touched for text and
  // -o is left to the document.
  if (texts.isEmpty()) return exitStatus();

  const QString target = output.isEmpty() ? QStringLiteral("-") : output;
  // This check and the next come before out.open, so a target that is turned down is never opened.
  if (const auto no = refusal(target, inputs, settings)) {
    sayLine(*no);
    return 1;
  }
  if (!batch::textFits(target)) {
    say(errorLine(target, QStringLiteral("converted text is plain text, not a .%1 document; name its output otherwise")
                              .arg(QFileInfo(target).suffix().toLower())));
    return 1;
  }
  // One output for all the texts, joined in the order given. It ends in finish, or in discard
  // where an input failed and a file was to be replaced.
  io::OutputFile out;
  if (const QString error = out.open(target, batch::outputRules(settings, true)); !error.isEmpty()) {
    say(errorLine(error));
    return 1;
  }
  bool textFailed = false;
  for (const QString& f : texts) {
    sayStart(shown(f));
    FileReport report(shown(f), sayLine);
    // Apart from the result on purpose: an output that cannot be written ends the run, as the next
    // text would meet the same, while an input that cannot be read lets the others go on and tell
    // their own errors.
    QString outputError;
    const FileResult r = batch::convertOneText(f, out, report, outputError,
                                               f == u"-" && standardInput ? std::move(standardInput->taken) : std::string(),
                                               settings.options());
    warnings += r.warnings;
    notes += r.notes;
    if (!outputError.isEmpty()) {
      say(errorLine(outputError));
      return 1;
    }
    // Kept apart from `failed`, which documents set too: a document that failed must not cause the
    // text output to be thrown away.
    textFailed = textFailed || r.result == Result::failed;
  }
  // Where the output replaces no file, as with a pipe, what was written cannot be taken back; then
  // the output is finished as usual and the failure shows in the exit status.
  if (textFailed && out.replacesFile()) {
    // A file that lacks the text that could not be read is no conversion.
    out.discard();
    say(errorLine(target, QStringLiteral("not written, for the errors above")));
    return 1;
  }
  if (const QString error = out.finish(); !error.isEmpty()) {
    say(errorLine(error));
    return 1;
  }
  // `counted` never saw the texts' failures, so they are passed in here.
  return exitStatus(textFailed);
}

// ---- Folders --------------------------------------------------------------

// A bar on a terminal only: files done of all, and the file at hand; each
// job's lines are said as it finishes, the bar drawn again below them. It
// is as wide as the terminal (or COLUMNS, else 80); where TERM=dumb it is
// drawn over with blanks, without escape sequences.
class Progress : public batch::Listener {
 public:
  // Looks at standard error, where both the bar and the lines go; when that is no terminal, draw
  // and clear do nothing. The width is taken once, so a window resized later keeps the first one.
  explicit Progress(std::size_t total)
      : total_(total), shown_(::isatty(STDERR_FILENO)), dumb_(qgetenv("TERM") == "dumb"), width_(terminalWidth()) {}

  void started(const QString& input) override {
    if (verbose) {
      clear();
      sayStart(input);
    }
    draw(input);
  }
  // The bar is wiped, the job's lines are said, and the bar is drawn again with the new count. No
  // lock is taken, so the listener's calls must not overlap.
  void finished(const batch::FinishedJob& job) override {
    clear();
    for (const batch::Line& line : job.lines) sayLine(line);
    // A file skipped with an error line is one whose output is there already.
    if (job.result == Result::skipped && std::any_of(job.lines.begin(), job.lines.end(), [](const batch::Line& l) { return l.error; }))
      ++existing_;
    ++done_;
    draw(job.input);
  }
  std::size_t existingOutputs() const { return existing_; }

  void clear() {
    // drawn_ is 0 when no bar is on the screen, so clearing twice writes nothing the second time.
    if (!shown_ || drawn_ == 0) return;
    // Without escape sequences the bar is covered by as many blanks as it had characters, then the
    // cursor goes back to the first column.
    if (dumb_)
      std::fprintf(stderr, "\r%*s\r", drawn_, "");
    else
      std::fputs("\r\033[K", stderr);
    drawn_ = 0;
  }
  void draw(const QString& current) {
    if (!shown_) return;
    clear();
    // A quarter of the width within 10 to 30 cells: 80 columns give 20, while 30 columns give 7,
    // raised to 10.
    const int bar = std::clamp(width_ / 4, 10, 30);
    // Multiplied before the division, or whole numbers would give 0 until the end: 3 of 8 files in
    // 20 cells is 60 / 8, so 7. No files at all shows a full bar and avoids dividing by zero.
    const int filled = total_ == 0 ? bar : static_cast<int>(done_ * static_cast<std::size_t>(bar) / total_);
    const QString counts = QStringLiteral(" %1/%2 ").arg(done_).arg(total_);
    // The last column stays free: a terminal that wraps there would scroll.
    const qsizetype room = std::max<qsizetype>(0, width_ - 1 - (bar + 2) - counts.size());
    QString name = barName(current);
    // Keeps the end of a long path, where the file's own name stands. At 80 columns with " 3/8 "
    // the room is 80 - 1 - 22 - 5 = 52 characters.
    if (name.size() > room) name = name.right(room);
    const QString line = QStringLiteral("[%1%2]").arg(QString(filled, u'#'), QString(bar - filled, u' ')) + counts + name;
    std::fputs(line.toUtf8().constData(), stderr);
    // The line has no newline at its end, so the flush makes sure that it shows at once, should
    // the stream be buffered.
    std::fflush(stderr);
    drawn_ = static_cast<int>(line.size());
  }

 private:
  static int terminalWidth() {
    struct winsize size {};
    // A width of 0 means the terminal does not know its size, and is passed over like a failed
    // call.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    bool number = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &number);
    return number && columns > 0 ? columns : 80;
  }
  // A name's control characters would move the cursor or end the line:
  // shown as \xHH, as the bytes that are not UTF-8 are.
  static QString barName(const QString& path) {
    QString name;
    for (const QChar c : io::shownName(path)) {
      const char16_t u = c.unicode();
      // Covers the C0 controls, DEL and the C1 controls. A tab becomes \x09, padded to two digits;
      // toUpper works on the number alone, so the x stays small.
      if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F))
        name += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, u'0').toUpper();
      else
        name += c;
    }
    return name;
  }

  std::size_t total_;
  std::size_t done_ = 0;
  // A part of the skipped files: those whose output was there already, told by an error line among
  // the job's lines.
  std::size_t existing_ = 0;
  bool shown_;
  bool dumb_;
  int width_;
  // Length of the bar now on the screen, 0 when there is none. Whatever writes to standard error
  // while it is not 0 has to call clear first, or its text lands behind the bar.
  int drawn_ = 0;
};

int convertFolders(const QStringList& roots, const QString& outputDir, int jobCount, bool strict, const Settings& settings) {
  // Checked before the walk: with an input inside the output folder, written files would land
  // among the ones to be read.
  if (const auto root = batch::rootInOutputFolder(roots, outputDir)) {
    say(errorLine(outputDir, QStringLiteral("holds the input %1; the outputs go to a folder outside the inputs").arg(*root)));
    return 1;
  }
  const batch::Walk w = batch::walk(roots, outputDir, settings.to, documents::libreOffice().has_value(), jobCount);
  // Said before the bar is first drawn, so these lines need no clearing.
  for (const batch::Problem& p : w.problems) say(errorLine(p.path, p.reason));
  Progress progress(w.inputs.size());
  progress.draw(QString());
  const batch::Counts counts = batch::run(w, outputDir, settings, jobCount, progress);
  // The last finished job drew the bar again; without this the summary would be added to its line.
  progress.clear();

  const QString notes = notesSummary(counts.notes);
  // batch::Counts has one number for all skipped files, so the share whose output exists comes
  // from the listener.
  const std::size_t existing = progress.existingOutputs();
  say(QStringLiteral("dovetta-cli: %1 converted, %2 skipped%3, %4 with warnings, %5 failed%6")
          .arg(batch::plural(counts.converted, "file", "files"))
          .arg(counts.skipped)
          .arg(existing == 0 ? QString() : QStringLiteral(" (%1 whose output exists)").arg(existing))
          .arg(counts.withWarnings)
          .arg(counts.failed)
          .arg(notes.isEmpty() ? QString() : QStringLiteral("; ") + notes));
  // Under --strict an existing output counts like a warning: no failures, no warnings and one such
  // file give 1, or 0 without --strict. Other skipped files do not raise the status by themselves.
  return counts.failed > 0 || (strict && (counts.withWarnings > 0 || existing > 0)) ? 1 : 0;
}

}  // namespace

int convertCommand(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Converts SPIonic-encoded text to Unicode (or Beta Code, with --from beta-code;\n"
      "or Unicode back to SPIonic's keys, with --to spionic). Text files and standard\n"
      "input go to standard output; documents (.docx, .odt, HTML pages, and older\n"
      "formats through LibreOffice) go to new files, NAME-unicode.EXT.\n"
      "With -r, folders are walked for text files and documents, and each is written\n"
      "beside its input as NAME-unicode.EXT, or under --output-dir in the same tree;\n"
      "a text file found there is converted where it reads as SPIonic Greek, and\n"
      "skipped with a line where it reads as plain text (English notes, say).\n"
      "Where two inputs would share an output (NAME.doc and NAME.docx), the one of\n"
      "the output's extension keeps the name, and the other takes its whole name:\n"
      "NAME.doc-unicode.docx. A file whose name starts with - is given after --,\n"
      "or as ./-NAME."));
  const QCommandLineOption fontOption(QStringLiteral("font"),
                                      QStringLiteral("The Unicode font for converted document text (default: %1).").arg(documents::kDefaultFont),
                                      QStringLiteral("NAME"), documents::kDefaultFont);
  const QCommandLineOption strictOption(QStringLiteral("strict"),
                                        QStringLiteral("Exit with status 1 when there were warnings, a document held no SPIonic text, "
                                                       "or (with -r) an output that exists was skipped."));
  const QCommandLineOption outOption({QStringLiteral("o"), QStringLiteral("output")},
                                     QStringLiteral("Write to OUT instead of standard output or NAME-unicode.docx; - is standard output."),
                                     QStringLiteral("OUT"));
  const QCommandLineOption forceOption(QStringLiteral("force"),
                                       QStringLiteral("Write over outputs that exist; without it such a file is skipped, and with -r "
                                                      "counted in the summary as one whose output exists."));
  const QCommandLineOption quietOption({QStringLiteral("q"), QStringLiteral("quiet")},
                                       QStringLiteral("Say nothing of each file but its warnings and errors."));
  const QCommandLineOption verboseOption({QStringLiteral("v"), QStringLiteral("verbose")},
                                         QStringLiteral("Name each file as its conversion starts."));
  const QCommandLineOption asTypedOption(
      QStringLiteral("as-typed"),
      QStringLiteral("Keep every mark where it was typed: no breathing at a word's end read as an apostrophe, "
                     "no dieresis of the \" key as a quotation mark."));
  const QCommandLineOption recursiveOption({QStringLiteral("r"), QStringLiteral("recursive")},
                                           QStringLiteral("Convert the documents in the folders given, and the text files that read as SPIonic Greek."));
  const QCommandLineOption textOption(QStringLiteral("text"),
                                      QStringLiteral("With -r: convert every text file, also those that read as plain text."));
  const QCommandLineOption outputDirOption(QStringLiteral("output-dir"),
                                           QStringLiteral("With -r: write the outputs under DIR, in the same tree, by the same names."),
                                           QStringLiteral("DIR"));
  const QCommandLineOption jobsOption({QStringLiteral("j"), QStringLiteral("jobs")},
                                      QStringLiteral("With -r: how many files to convert at once (default: the cores it may run on)."),
                                      QStringLiteral("N"));
  const QCommandLineOption toOption(QStringLiteral("to"),
                                    QStringLiteral("What older formats (.doc, .rtf ...) become through LibreOffice: docx (the default) "
                                                   "or odt; or spionic, to turn Unicode Greek text into the keys that give it in SPIonic."),
                                    QStringLiteral("KIND"), QStringLiteral("docx"));
  const QCommandLineOption fromOption(QStringLiteral("from"),
                                      QStringLiteral("What text is written in: spionic (the default) or beta-code, as the TLG and "
                                                     "Perseus write Greek."),
                                      QStringLiteral("SCHEME"), QStringLiteral("spionic"));
  parser.addOptions({fontOption, strictOption, outOption, forceOption, asTypedOption, fromOption, toOption, recursiveOption,
                     outputDirOption, jobsOption, textOption, quietOption, verboseOption});
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Text files or documents; none, or -, for standard input. With -r, folders."),
                               QStringLiteral("[FILE...]"));
  const QStringList arguments = commandArguments(argc, argv);
  if (const int exit = parseOrExit(parser, arguments); exit >= 0) return exit;
  const auto usageError = [&](const QString& what) { return cli::usageError(parser, arguments, what); };

  // Set before either way of converting starts, since sayLine and sayStart read them from then on.
  quiet = parser.isSet(quietOption);
  verbose = parser.isSet(verboseOption);
  if (quiet && verbose) return usageError(QStringLiteral("--quiet and --verbose go one without the other"));
  // Filled by position. The font and the target kind are both strings, so changing the order of
  // these members in Settings could swap them without a compile error.
  Settings settings{parser.value(fontOption), parser.isSet(forceOption), parser.value(toOption).toLower()};
  settings.asTyped = parser.isSet(asTypedOption);
  // Compared in small letters, so Beta-Code is taken too, while the error quotes the value as it
  // was typed.
  const QString from = parser.value(fromOption).toLower();
  if (from != u"spionic" && from != u"beta-code")
    return usageError(QStringLiteral("--from is spionic or beta-code, not %1").arg(parser.value(fromOption)));
  settings.from = from == u"beta-code" ? convert::Scheme::betaCode : convert::Scheme::spionic;
  settings.toSpionic = settings.to == u"spionic";
  if (settings.to != u"docx" && settings.to != u"odt" && !settings.toSpionic)
    return usageError(QStringLiteral("--to is docx, odt or spionic, not %1").arg(parser.value(toOption)));
  // --from has spionic as its default, so that value passes here whether given or not; beta-code
  // is what gets refused.
  if (settings.toSpionic && settings.from != convert::Scheme::spionic)
    return usageError(QStringLiteral("--to spionic reads Unicode; it goes with no --from"));
  settings.everyText = parser.isSet(textOption);
  const QStringList files = parser.positionalArguments();
  // Beta Code and SPIonic's keys are text: documents are in Unicode fonts
  // or in SPIonic, and a folder walk finds documents.
  const bool textOnly = settings.toSpionic || settings.from == convert::Scheme::betaCode;
  if (textOnly && parser.isSet(recursiveOption))
    return usageError(QStringLiteral("%1 converts text files one by one, not folders")
                          .arg(settings.toSpionic ? QStringLiteral("--to spionic") : QStringLiteral("--from beta-code")));
  const bool strict = parser.isSet(strictOption);
  if (parser.isSet(recursiveOption)) {
    if (parser.isSet(outOption)) return usageError(QStringLiteral("-o takes one output; with -r use --output-dir"));
    if (files.isEmpty()) return usageError(QStringLiteral("-r needs the folders to convert"));
    int jobs = batch::defaultJobs();
    if (parser.isSet(jobsOption)) {
      bool number = false;
      jobs = parser.value(jobsOption).toInt(&number);
      // toInt clears `number` for text such as "four"; 1 and 1024 are the ends still taken.
      if (!number || jobs < 1 || jobs > 1024) return usageError(QStringLiteral("--jobs is a number from 1 to 1024"));
    }
    return convertFolders(files, parser.value(outputDirOption), jobs, strict, settings);
  }
  // Refused, not ignored, so that someone who left out -r learns it before files are converted one
  // by one.
  if (parser.isSet(outputDirOption) || parser.isSet(jobsOption) || parser.isSet(textOption))
    return usageError(QStringLiteral("--output-dir, --jobs and --text go with -r"));
  // Texts can be joined in one output, documents cannot: a.txt and b.txt may share -o, but a.txt
  // with b.docx may not. A single document with -o passes.
  if (parser.isSet(outOption) && files.size() > 1 &&
      std::any_of(files.begin(), files.end(), [](const QString& f) { return kindOf(f) != DocumentKind::text; }))
    return usageError(QStringLiteral("-o takes one document, or text files only"));
  return convertFiles(files, parser.value(outOption), strict, settings);
}

}  // namespace dovetta::cli
