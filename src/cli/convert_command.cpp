// SPDX-License-Identifier: MIT
// dovetta-cli convert: SPIonic text and documents into Unicode, one file or
// whole folders.
//   dovetta-cli convert [--font NAME] [--strict] [--force] [-o OUT] [FILE...]
//   dovetta-cli convert -r [--output-dir OUT] [--jobs N] DIR...
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include "batch/batch.h"
#include "cli/commands.h"
#include "batch/text_stream.h"
#include "documents/documents.h"
#include "io/file_name.h"
#include "io/output_file.h"

namespace dovetta::cli {
namespace {

using documents::DocumentKind;
using convert::Warning;
using batch::TextSink;
using batch::TextOutcome;
using batch::convertText;

QString plural(std::size_t n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString shown(const QString& path) { return path == u"-" ? QStringLiteral("<stdin>") : path; }

struct Settings {
  QString font;
  bool force = false;
  QString to;  // what an older format becomes: "docx", or "odt"
};

// What one file's conversion says, gathered so that files converted side by
// side do not mix their lines.
class FileReport {
 public:
  FileReport(QString where, bool immediate) : where_(std::move(where)), immediate_(immediate) {}

  void line(const QString& text) {
    if (immediate_)
      say(text);
    else
      lines_ << text;
  }
  void error(const QString& reason) { line(errorLine(where_, reason)); }
  void warning(const QString& where, const Warning& w) {
    if (++warnings_ <= convert::kKeptWarnings)
      line(QStringLiteral("%1:%2:%3: warning: %4").arg(where).arg(w.line).arg(w.column).arg(QString::fromStdString(w.message)));
  }
  // After the last warning: how many were not shown.
  void countRest(std::size_t total) {
    if (total > convert::kKeptWarnings) line(documents::notShownLine(where_, total - convert::kKeptWarnings));
  }
  const QString& where() const { return where_; }
  const QStringList& lines() const { return lines_; }
  // Forgets the lines held back: of a file that turned out to need nothing.
  void clear() { lines_.clear(); }

 private:
  QString where_;
  bool immediate_;
  QStringList lines_;
  std::size_t warnings_ = 0;
};

enum class Result { converted, skipped, failed };

struct FileResult {
  Result result = Result::converted;
  std::size_t warnings = 0;
};

// ---- Inputs and targets ---------------------------------------------------

using batch::kindOf;

struct Inputs {
  std::vector<io::FileId> ids;
  bool contains(const std::optional<io::FileId>& id) const {
    return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
  }
};

// Why `target` may not be written, or nothing.
QString refusal(const QString& target, const Inputs& inputs, const Settings& settings) {
  if (target == u"-") {
    struct stat st {};
    if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) &&
        inputs.contains(io::FileId{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)}))
      return errorLine(QStringLiteral("-"), QStringLiteral("standard output is an input of this command"));
    return {};
  }
  const auto id = io::regularFileId(target);
  if (inputs.contains(id)) return errorLine(target, QStringLiteral("is an input of this command; not written"));
  if (id && !settings.force) return errorLine(target, QStringLiteral("exists; --force writes over it"));
  return {};
}

// Whether a document of the kind `extension` may go to `target`: a file
// must carry the extension, as word processors open it by that; a stream or
// device takes any.
bool extensionFits(const QString& target, const QString& extension) {
  if (target == u"-" || extension.isEmpty()) return true;
  struct stat st {};
  if (::stat(io::nameBytes(target).constData(), &st) == 0 && !S_ISREG(st.st_mode)) return true;
  return QFileInfo(target).suffix().compare(extension, Qt::CaseInsensitive) == 0;
}

// Whether text may go to `target`: not into a file named as a document,
// which no word processor would open.
bool textFits(const QString& target) {
  if (target == u"-" || documents::documentKindByName(target) == DocumentKind::text) return true;
  struct stat st {};
  return ::stat(io::nameBytes(target).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// ---- One document ---------------------------------------------------------

// What a converted document's outcome says, and the output written.
FileResult finishDocument(const documents::DocumentOutcome& o, const QString& target, FileReport& report, bool inFolder) {
  if (!o.error.isEmpty()) {
    report.error(o.error);
    return {Result::failed};
  }
  for (const documents::DocumentWarning& w : o.warnings) report.line(w.line(report.where()));
  if (const QString rest = o.restLine(report.where()); !rest.isEmpty()) report.line(rest);
  if (!o.note.isEmpty()) report.line(QStringLiteral("%1: %2").arg(report.where(), o.note));
  const std::size_t warnings = static_cast<std::size_t>(std::max(0, o.warningCount));
  if (o.runs == 0) {
    if (!inFolder) report.line(QStringLiteral("%1: no SPIonic text in it; nothing written").arg(report.where()));
    return {Result::skipped, warnings};
  }
  if (!extensionFits(target, o.extension)) {
    report.line(errorLine(target, QStringLiteral("a converted %1 document must end in .%1").arg(o.extension)));
    return {Result::failed, warnings};
  }
  if (target == u"-" && ::isatty(STDOUT_FILENO)) {
    report.error(QStringLiteral("a converted .%1 document is not written to a terminal; name its file with -o").arg(o.extension));
    return {Result::failed, warnings};
  }
  if (const QString error = io::writeOutputFile(target, o.bytes); !error.isEmpty()) {
    report.line(errorLine(error));
    return {Result::failed, warnings};
  }
  // In a folder, the summary counts the conversions; each file's line is noise.
  if (!inFolder)
    report.line(QStringLiteral("%1: %2 converted into %3")
                    .arg(report.where(), plural(static_cast<std::size_t>(o.runs), "run of SPIonic text", "runs of SPIonic text"),
                         target == u"-" ? QStringLiteral("standard output") : target));
  return {Result::converted, warnings};
}

FileResult convertOneDocument(const QString& in, DocumentKind kind, const QString& target, const Inputs& inputs,
                              const Settings& settings, FileReport& report, bool inFolder = false) {
  const auto failed = [&](const QString& reason) {
    report.error(reason);
    return FileResult{Result::failed};
  };
  struct stat st {};
  if (::stat(io::nameBytes(in).constData(), &st) != 0) return failed(io::systemReason(errno));
  if (S_ISDIR(st.st_mode)) return failed(QStringLiteral("is a directory"));
  if (!S_ISREG(st.st_mode)) return failed(QStringLiteral("is not a regular file"));
  if (const QString no = refusal(target, inputs, settings); !no.isEmpty()) {
    report.line(no);
    return {inFolder && !inputs.contains(io::regularFileId(target)) ? Result::skipped : Result::failed};
  }

  documents::DocumentOutcome o;
  if (kind == DocumentKind::olderFormat) {
    o = documents::convertOlderDocument(in, settings.font, settings.to);
  } else {
    QByteArray bytes;
    if (const QString error = io::readFile(in, bytes); !error.isEmpty()) return failed(error);
    o = documents::convertDocumentBytes(bytes, settings.font);
  }
  return finishDocument(o, target, report, inFolder);
}

// ---- Text -----------------------------------------------------------------

class OutputSink : public TextSink {
 public:
  OutputSink(io::OutputFile& out, FileReport& report) : out_(out), report_(report) {}
  QString write(std::string_view utf8) override { return out_.write(utf8.data(), utf8.size()); }
  void warning(const Warning& w) override { report_.warning(report_.where(), w); }

 private:
  io::OutputFile& out_;
  FileReport& report_;
};

// Converts one text into `out`; an error of the output is returned as is,
// one of the input is reported.
FileResult convertOneText(const QString& in, io::OutputFile& out, FileReport& report, QString& outputError, std::string alreadyRead = {}) {
  OutputSink sink(out, report);
  const TextOutcome t = convertText(in, sink, std::move(alreadyRead));
  report.countRest(t.warnings);
  if (t.readAsWindows1252) report.line(QStringLiteral("%1: not UTF-8; read as Windows-1252").arg(report.where()));
  outputError = t.outputError;
  if (!t.error.isEmpty()) report.error(t.error);
  if (!t.error.isEmpty() || !t.outputError.isEmpty()) return {Result::failed, t.warnings};
  return {t.changed ? Result::converted : Result::skipped, t.warnings};
}

// ---- Standard input --------------------------------------------------------

// Standard input, looked at by its first bytes as any file is. A regular
// file is read where it stands and keeps its place; what a pipe gave is
// kept, to be read first.
struct StandardInput {
  DocumentKind kind = DocumentKind::text;
  std::string taken;  // from a pipe
};

StandardInput lookAtStandardInput() {
  StandardInput in;
  std::string head(4096, '\0');
  std::size_t got = 0;
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    ssize_t n;
    do n = ::pread(STDIN_FILENO, head.data(), head.size(), std::max<off_t>(at, 0));
    while (n < 0 && errno == EINTR);
    got = static_cast<std::size_t>(std::max<ssize_t>(n, 0));
  } else {
    while (got < head.size()) {
      const ssize_t n = ::read(STDIN_FILENO, head.data() + got, head.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // an error is met again, and told, when the text is read
      got += static_cast<std::size_t>(n);
    }
    in.taken.assign(head.data(), got);
  }
  in.kind = documents::documentKindOf(QByteArray(head.data(), static_cast<qsizetype>(got)));
  return in;
}

// A document on standard input: read whole, within the limits of any
// document, then converted as one.
FileResult convertStandardInputDocument(const StandardInput& in, const QString& target, const Inputs& inputs, const Settings& settings) {
  FileReport report(shown(QStringLiteral("-")), true);
  if (const QString no = refusal(target, inputs, settings); !no.isEmpty()) {
    report.line(no);
    return {Result::failed};
  }
  QByteArray rest;
  if (const QString error = io::readAll(STDIN_FILENO, rest); !error.isEmpty()) {
    report.error(error);
    return {Result::failed};
  }
  const QByteArray bytes = QByteArray::fromStdString(in.taken) + rest;
  const documents::DocumentOutcome o = in.kind == DocumentKind::olderFormat
                                         ? documents::convertOlderDocumentBytes(bytes, {}, settings.font, settings.to)
                                         : documents::convertDocumentBytes(bytes, settings.font);
  return finishDocument(o, target, report, false);
}

// ---- Files on the command line --------------------------------------------

int convertFiles(QStringList files, const QString& output, bool strict, const Settings& settings) {
  if (files.isEmpty()) files << QStringLiteral("-");
  Inputs inputs;
  for (const QString& f : files)
    if (const auto id = io::regularFileId(f)) inputs.ids.push_back(*id);

  bool failed = false;
  std::size_t warnings = 0;
  const auto counted = [&](const FileResult& r) {
    warnings += r.warnings + (r.result == Result::skipped ? 1 : 0);
    failed = failed || r.result == Result::failed;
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
  auto next = named.begin();
  for (const QString& f : files) {
    if (f == u"-") {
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
    if (id && std::find(documentIds.begin(), documentIds.end(), *id) != documentIds.end()) {
      say(QStringLiteral("%1: given twice; converted once").arg(f));
      continue;
    }
    if (id) documentIds.push_back(*id);
    documents.push_back(input);
  }

  if (standardInput && standardInput->kind != DocumentKind::text) {
    if (files.size() > 1) {
      say(errorLine(shown(QStringLiteral("-")), QStringLiteral("a document on standard input is converted alone")));
      return 1;
    }
    const FileResult r = convertStandardInputDocument(*standardInput, output.isEmpty() ? QStringLiteral("-") : output, inputs, settings);
    counted(r);
    return failed || (strict && warnings > 0) ? 1 : 0;
  }

  const std::vector<batch::Output> targets = batch::decideOutputs(documents, {});
  for (std::size_t i = 0; i < documents.size(); ++i) {
    FileReport report(documents[i].path, true);
    if (!targets[i].refusal.isEmpty()) {
      report.error(targets[i].refusal);
      counted({Result::failed});
      continue;
    }
    counted(convertOneDocument(documents[i].path, documents[i].kind, output.isEmpty() ? targets[i].path : output, inputs, settings, report));
  }
  if (texts.isEmpty()) return failed || (strict && warnings > 0) ? 1 : 0;

  const QString target = output.isEmpty() ? QStringLiteral("-") : output;
  if (const QString no = refusal(target, inputs, settings); !no.isEmpty()) {
    say(no);
    return 1;
  }
  if (!textFits(target)) {
    say(errorLine(target, QStringLiteral("converted text is plain text, not a .%1 document; name its output otherwise")
                              .arg(QFileInfo(target).suffix().toLower())));
    return 1;
  }
  io::OutputFile out;
  if (const QString error = out.open(target); !error.isEmpty()) {
    say(errorLine(error));
    return 1;
  }
  bool textFailed = false;
  for (const QString& f : texts) {
    FileReport report(shown(f), true);
    QString outputError;
    const FileResult r = convertOneText(f, out, report, outputError, f == u"-" && standardInput ? std::move(standardInput->taken) : std::string());
    warnings += r.warnings;
    if (!outputError.isEmpty()) {
      say(errorLine(outputError));
      return 1;
    }
    textFailed = textFailed || r.result == Result::failed;
  }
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
  return failed || textFailed || (strict && warnings > 0) ? 1 : 0;
}

// ---- Folders --------------------------------------------------------------

// A bar on a terminal only: files done of all, and the file at hand.
class Progress {
 public:
  explicit Progress(std::size_t total) : total_(total), shown_(::isatty(STDERR_FILENO)) {}

  void clear() {
    if (shown_) std::fputs("\r\033[K", stderr);
  }
  void draw(std::size_t done, const QString& current) {
    if (!shown_) return;
    constexpr std::size_t kWidth = 30;
    const std::size_t filled = total_ == 0 ? kWidth : done * kWidth / total_;
    const QByteArray name = io::shownName(current).right(40).toUtf8();
    std::fprintf(stderr, "\r\033[K[%s%s] %zu/%zu %s", QByteArray(static_cast<qsizetype>(filled), '#').constData(),
                 QByteArray(static_cast<qsizetype>(kWidth - filled), ' ').constData(), done, total_, name.constData());
    std::fflush(stderr);
  }

 private:
  std::size_t total_;
  bool shown_;
};

int convertFolders(const QStringList& roots, const QString& outputDir, int jobCount, bool strict, const Settings& settings) {
  batch::Walk w = batch::walk(roots, outputDir, settings.to, documents::libreOffice().has_value(), jobCount);
  for (const batch::Problem& p : w.problems) say(errorLine(p.path, p.reason));
  const std::vector<batch::Output> targets = batch::decideOutputs(w.inputs, outputDir);
  Inputs inputs;
  for (const batch::Input& j : w.inputs)
    if (const auto id = io::regularFileId(j.path)) inputs.ids.push_back(*id);

  std::atomic<std::size_t> next{0};
  std::mutex lock;  // over the counts, the bar and standard error
  std::size_t done = 0, converted = 0, skipped = w.skipped, withWarnings = 0, failed = w.problems.size();
  Progress progress(w.inputs.size());
  progress.draw(0, QString());

  const auto work = [&] {
    for (std::size_t i = next++; i < w.inputs.size(); i = next++) {
      const batch::Input& job = w.inputs[i];
      const QString& target = targets[i].path;
      {
        const std::lock_guard<std::mutex> hold(lock);
        progress.draw(done, job.path);
      }
      FileReport report(job.path, false);
      FileResult r;
      const QString folder = QFileInfo(target).path();
      if (!targets[i].refusal.isEmpty()) {
        report.error(targets[i].refusal);
        r.result = Result::failed;
      } else if (const QString error = io::makePath(folder); !error.isEmpty()) {
        report.error(QStringLiteral("cannot make the folder %1: %2").arg(folder, error));
        r.result = Result::failed;
      } else if (job.kind != DocumentKind::text) {
        r = convertOneDocument(job.path, job.kind, target, inputs, settings, report, true);
      } else if (const QString no = refusal(target, inputs, settings); !no.isEmpty()) {
        report.line(no);
        r.result = inputs.contains(io::regularFileId(target)) ? Result::failed : Result::skipped;
      } else {
        io::OutputFile out;
        QString outputError = out.open(target);
        if (outputError.isEmpty()) r = convertOneText(job.path, out, report, outputError);
        if (!outputError.isEmpty()) {
          report.line(errorLine(outputError));
          r.result = Result::failed;
        } else if (r.result == Result::converted) {
          if (const QString error = out.finish(); !error.isEmpty()) {
            report.line(errorLine(error));
            r.result = Result::failed;
          }
        }
        // Unchanged text held no SPIonic, such as a file already in Unicode:
        // nothing is written for it, and what the converter found odd in it
        // (every Greek letter has no glyph in the font) is no news.
        if (r.result == Result::skipped) {
          report.clear();
          r.warnings = 0;
        }
      }
      const std::lock_guard<std::mutex> hold(lock);
      progress.clear();
      for (const QString& line : report.lines()) say(line);
      ++done;
      converted += r.result == Result::converted;
      skipped += r.result == Result::skipped;
      failed += r.result == Result::failed;
      withWarnings += r.warnings > 0;
      progress.draw(done, job.path);
    }
  };
  std::vector<std::thread> threads;
  const std::size_t count = std::clamp<std::size_t>(static_cast<std::size_t>(jobCount), 1, std::max<std::size_t>(1, w.inputs.size()));
  for (std::size_t t = 1; t < count; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  progress.clear();

  say(QStringLiteral("dovetta-cli: %1 converted, %2 skipped, %3 with warnings, %4 failed")
          .arg(plural(converted, "file", "files"))
          .arg(skipped)
          .arg(withWarnings)
          .arg(failed));
  return failed > 0 || (strict && withWarnings > 0) ? 1 : 0;
}

}  // namespace

int convertCommand(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Converts SPIonic-encoded text to Unicode. Text files and standard input go to\n"
      "standard output; .docx and .odt documents go to new files, NAME-unicode.docx.\n"
      "With -r, folders are walked for text files and documents, and each is written\n"
      "beside its input as NAME-unicode.EXT, or under --output-dir in the same tree.\n"
      "Where two inputs would share an output (NAME.doc and NAME.docx), the one of\n"
      "the output's extension keeps the name, and the other takes its whole name:\n"
      "NAME.doc-unicode.docx. A file whose name starts with - is given after --,\n"
      "or as ./-NAME."));
  const QCommandLineOption fontOption(QStringLiteral("font"),
                                      QStringLiteral("The Unicode font for converted document text (default: %1).").arg(documents::kDefaultFont),
                                      QStringLiteral("NAME"), documents::kDefaultFont);
  const QCommandLineOption strictOption(QStringLiteral("strict"),
                                        QStringLiteral("Exit with status 1 when there were warnings, or a document held no SPIonic text."));
  const QCommandLineOption outOption({QStringLiteral("o"), QStringLiteral("output")},
                                     QStringLiteral("Write to OUT instead of standard output or NAME-unicode.docx; - is standard output."),
                                     QStringLiteral("OUT"));
  const QCommandLineOption forceOption(QStringLiteral("force"), QStringLiteral("Write over outputs that exist."));
  const QCommandLineOption recursiveOption({QStringLiteral("r"), QStringLiteral("recursive")},
                                           QStringLiteral("Convert every text file and document in the folders given."));
  const QCommandLineOption outputDirOption(QStringLiteral("output-dir"),
                                           QStringLiteral("With -r: write the outputs under DIR, in the same tree, by the same names."),
                                           QStringLiteral("DIR"));
  const QCommandLineOption jobsOption({QStringLiteral("j"), QStringLiteral("jobs")},
                                      QStringLiteral("With -r: how many files to convert at once (default: the number of cores)."),
                                      QStringLiteral("N"));
  const QCommandLineOption toOption(QStringLiteral("to"),
                                    QStringLiteral("What older formats (.doc, .rtf ...) become through LibreOffice: docx (the default) or odt."),
                                    QStringLiteral("KIND"), QStringLiteral("docx"));
  parser.addOptions({fontOption, strictOption, outOption, forceOption, toOption, recursiveOption, outputDirOption, jobsOption});
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Text files or documents; none, or -, for standard input. With -r, folders."),
                               QStringLiteral("[FILE...]"));
  const QStringList arguments = commandArguments(argc, argv);
  if (const int exit = parseOrExit(parser, arguments); exit >= 0) return exit;
  const auto usageError = [&](const QString& what) { return cli::usageError(parser, arguments, what); };

  const Settings settings{parser.value(fontOption), parser.isSet(forceOption), parser.value(toOption).toLower()};
  if (settings.to != u"docx" && settings.to != u"odt") return usageError(QStringLiteral("--to is docx or odt, not %1").arg(parser.value(toOption)));
  const QStringList files = parser.positionalArguments();
  const bool strict = parser.isSet(strictOption);
  if (parser.isSet(recursiveOption)) {
    if (parser.isSet(outOption)) return usageError(QStringLiteral("-o takes one output; with -r use --output-dir"));
    if (files.isEmpty()) return usageError(QStringLiteral("-r needs the folders to convert"));
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (parser.isSet(jobsOption)) {
      bool number = false;
      jobs = parser.value(jobsOption).toInt(&number);
      if (!number || jobs < 1 || jobs > 1024) return usageError(QStringLiteral("--jobs is a number from 1 to 1024"));
    }
    return convertFolders(files, parser.value(outputDirOption), jobs, strict, settings);
  }
  if (parser.isSet(outputDirOption) || parser.isSet(jobsOption)) return usageError(QStringLiteral("--output-dir and --jobs go with -r"));
  if (parser.isSet(outOption) && files.size() > 1 &&
      std::any_of(files.begin(), files.end(), [](const QString& f) { return kindOf(f) != DocumentKind::text; }))
    return usageError(QStringLiteral("-o takes one document, or text files only"));
  return convertFiles(files, parser.value(outOption), strict, settings);
}

}  // namespace dovetta::cli
