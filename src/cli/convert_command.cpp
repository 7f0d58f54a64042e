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
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include "cli/commands.h"
#include "cli/text_stream.h"
#include "convert/documents.h"
#include "io/output_file.h"

namespace dovetta::cli {
namespace {

using convert::DocumentKind;
using convert::Warning;

// Warnings shown for one file; the rest are counted.
constexpr std::size_t kShownWarnings = 20;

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
    if (++warnings_ <= kShownWarnings)
      line(QStringLiteral("%1:%2:%3: warning: %4").arg(where).arg(w.line).arg(w.column).arg(QString::fromStdString(w.message)));
  }
  // After the last warning: how many were not shown.
  void countRest(std::size_t total) {
    if (total > kShownWarnings) line(QStringLiteral("%1: %2 not shown").arg(where_, plural(total - kShownWarnings, "more warning", "more warnings")));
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

// By content, as the documents layer tells it. A FIFO or device is read
// once, as text, and a look at its head would take its first bytes: there
// only a document's name makes it a document, which is then refused. A
// file named as a document whose content is no document is damaged, not
// text: the documents layer says so, rather than its bytes being converted
// as text with success.
DocumentKind kindOf(const QString& path) {
  if (path == u"-") return DocumentKind::text;
  static const QStringList kDocumentSuffixes = {"docx", "docm", "dotx", "dotm", "odt", "ott", "fodt", "doc", "rtf", "wpd", "wps", "sxw"};
  const bool namedAsDocument = kDocumentSuffixes.contains(QFileInfo(path).suffix().toLower());
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)))
    return namedAsDocument ? DocumentKind::docx : DocumentKind::text;
  const DocumentKind kind = convert::documentKind(path);
  return kind == DocumentKind::text && namedAsDocument ? DocumentKind::docx : kind;
}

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

// NAME-unicode.EXT beside the input: for a document with the extension of
// its kind, for text with its own, or none.
QString besidePath(const QString& path, DocumentKind kind, const QString& to) {
  if (kind != DocumentKind::text) return convert::convertedDocumentPath(path, to);
  const QFileInfo info(path);
  if (!info.suffix().isEmpty()) return info.dir().filePath(info.completeBaseName() + QStringLiteral("-unicode.") + info.suffix());
  return path + QStringLiteral("-unicode");
}

// Whether a document of the kind `extension` may go to `target`: a file
// must carry the extension, as word processors open it by that; a stream or
// device takes any.
bool extensionFits(const QString& target, const QString& extension) {
  if (target == u"-" || extension.isEmpty()) return true;
  struct stat st {};
  if (::stat(QFile::encodeName(target).constData(), &st) == 0 && !S_ISREG(st.st_mode)) return true;
  return QFileInfo(target).suffix().compare(extension, Qt::CaseInsensitive) == 0;
}

// ---- One document ---------------------------------------------------------

QString systemReason() { return QString::fromStdString(std::generic_category().message(errno)); }

FileResult convertOneDocument(const QString& in, DocumentKind kind, const QString& target, const Inputs& inputs,
                              const Settings& settings, FileReport& report, bool inFolder = false) {
  const auto failed = [&](const QString& reason) {
    report.error(reason);
    return FileResult{Result::failed};
  };
  struct stat st {};
  if (::stat(QFile::encodeName(in).constData(), &st) != 0) return failed(systemReason());
  if (S_ISDIR(st.st_mode)) return failed(QStringLiteral("is a directory"));
  if (!S_ISREG(st.st_mode)) return failed(QStringLiteral("is not a regular file"));
  if (const QString no = refusal(target, inputs, settings); !no.isEmpty()) {
    report.line(no);
    return {inFolder && !inputs.contains(io::regularFileId(target)) ? Result::skipped : Result::failed};
  }

  convert::DocumentOutcome o;
  if (kind == DocumentKind::olderFormat) {
    o = convert::convertOlderDocument(in, settings.font, settings.to);
  } else {
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly)) return failed(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return failed(file.errorString());
    o = convert::convertDocumentBytes(bytes, settings.font);
  }
  if (!o.error.isEmpty()) return failed(o.error);
  for (const convert::DocumentWarning& w : o.warnings) report.line(w.line(report.where()));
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
  if (const QString error = io::writeOutputFile(target, o.bytes); !error.isEmpty()) {
    report.line(QStringLiteral("dovetta-cli: ") + error);
    return {Result::failed, warnings};
  }
  // In a folder, the summary counts the conversions; each file's line is noise.
  if (!inFolder)
    report.line(QStringLiteral("%1: %2 converted into %3")
                    .arg(report.where(), plural(static_cast<std::size_t>(o.runs), "run of SPIonic text", "runs of SPIonic text"),
                         target == u"-" ? QStringLiteral("standard output") : target));
  return {Result::converted, warnings};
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
FileResult convertOneText(const QString& in, io::OutputFile& out, FileReport& report, QString& outputError) {
  OutputSink sink(out, report);
  const TextOutcome t = convertText(in, sink);
  report.countRest(t.warnings);
  if (t.readAsWindows1252) report.line(QStringLiteral("%1: not UTF-8; read as Windows-1252").arg(report.where()));
  outputError = t.outputError;
  if (!t.error.isEmpty()) report.error(t.error);
  if (!t.error.isEmpty() || !t.outputError.isEmpty()) return {Result::failed, t.warnings};
  return {t.changed ? Result::converted : Result::skipped, t.warnings};
}

// ---- Files on the command line --------------------------------------------

int convertFiles(QStringList files, const QString& output, bool strict, const Settings& settings) {
  if (files.isEmpty()) files << QStringLiteral("-");
  Inputs inputs;
  for (const QString& f : files)
    if (const auto id = io::regularFileId(f)) inputs.ids.push_back(*id);

  bool failed = false;
  std::size_t warnings = 0;
  std::vector<io::FileId> documentsDone;
  QStringList texts;
  for (const QString& f : files) {
    FileReport report(shown(f), true);
    const DocumentKind kind = kindOf(f);
    switch (kind) {
      case DocumentKind::olderFormat:
      case DocumentKind::docx:
      case DocumentKind::odt: {
        const auto id = io::regularFileId(f);
        if (id && std::find(documentsDone.begin(), documentsDone.end(), *id) != documentsDone.end()) {
          report.line(QStringLiteral("%1: given twice; converted once").arg(f));
          break;
        }
        if (id) documentsDone.push_back(*id);
        const FileResult r = convertOneDocument(f, kind, output.isEmpty() ? besidePath(f, kind, settings.to) : output, inputs, settings, report);
        warnings += r.warnings + (r.result == Result::skipped ? 1 : 0);
        failed = failed || r.result == Result::failed;
        break;
      }
      case DocumentKind::text:
        texts << f;
        break;
    }
  }
  if (texts.isEmpty()) return failed || (strict && warnings > 0) ? 1 : 0;

  // The text files, in order, into one output.
  const QString target = output.isEmpty() ? QStringLiteral("-") : output;
  if (const QString no = refusal(target, inputs, settings); !no.isEmpty()) {
    say(no);
    return 1;
  }
  io::OutputFile out;
  if (const QString error = out.open(target); !error.isEmpty()) {
    say(QStringLiteral("dovetta-cli: ") + error);
    return 1;
  }
  bool textFailed = false;
  for (const QString& f : texts) {
    FileReport report(shown(f), true);
    QString outputError;
    const FileResult r = convertOneText(f, out, report, outputError);
    warnings += r.warnings;
    if (!outputError.isEmpty()) {
      say(QStringLiteral("dovetta-cli: ") + outputError);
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
    say(QStringLiteral("dovetta-cli: ") + error);
    return 1;
  }
  return failed || textFailed || (strict && warnings > 0) ? 1 : 0;
}

// ---- Folders --------------------------------------------------------------

struct Job {
  QString input;
  QString underOutputDir;  // where it goes under --output-dir, by the input's name
  DocumentKind kind;
};

// Where a job's output goes: beside its input, or under --output-dir by its
// name, a document with the extension of its kind. Worked out by each job,
// as it reads the document.
QString targetOf(const Job& job, const QString& to) {
  if (job.underOutputDir.isEmpty()) return besidePath(job.input, job.kind, to);
  if (job.kind == DocumentKind::text) return job.underOutputDir;
  const QFileInfo t(job.underOutputDir);
  const QString extension = convert::convertedDocumentExtension(job.input, to);
  if (extension.isEmpty() || t.suffix().compare(extension, Qt::CaseInsensitive) == 0) return job.underOutputDir;
  return t.suffix().isEmpty() ? job.underOutputDir + u'.' + extension : t.dir().filePath(t.completeBaseName() + u'.' + extension);
}

// A file that looks like text: no NUL in its first block, unless it is
// UTF-16 by its mark.
bool looksLikeText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return true;  // its error is told when it is converted
  const QByteArray head = f.read(4096);
  return head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") || !head.contains('\0');
}

// The earlier output of a file beside it: NAME-unicode.EXT where NAME.EXT
// is there too. Such files are targets, never inputs, so that a second run
// does not make NAME-unicode-unicode.EXT.
bool isEarlierOutput(const QFileInfo& file, const QString& to) {
  const QString base = file.completeBaseName();
  if (!base.endsWith(QStringLiteral("-unicode"))) return false;
  const QString stem = base.chopped(8);
  for (const QFileInfo& source : file.dir().entryInfoList({stem, stem + QStringLiteral(".*")}, QDir::Files))
    if (source.fileName() != file.fileName() && besidePath(source.filePath(), kindOf(source.filePath()), to) == file.filePath()) return true;
  return false;
}

struct Walk {
  std::vector<Job> jobs;
  std::size_t skipped = 0;
  QStringList errors;
};

Walk walk(const QStringList& roots, const QString& outputDir, const QString& to) {
  Walk w;
  const bool office = convert::libreOffice().has_value();
  const QString outAbsolute = outputDir.isEmpty() ? QString() : QFileInfo(outputDir).absoluteFilePath() + u'/';
  for (const QString& root : roots) {
    const QFileInfo rootInfo(root);
    if (!rootInfo.exists()) {
      w.errors << errorLine(root, QString::fromStdString(std::generic_category().message(ENOENT)));
      continue;
    }
    QStringList files;
    if (rootInfo.isDir()) {
      QDirIterator it(root, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
      while (it.hasNext()) files << it.next();
      files.sort();
    } else {
      files << root;
    }
    const QDir base(rootInfo.isDir() ? rootInfo.absoluteFilePath() : rootInfo.absolutePath());
    for (const QString& f : files) {
      const QFileInfo info(f);
      if (!outAbsolute.isEmpty() && info.absoluteFilePath().startsWith(outAbsolute)) continue;
      if (isEarlierOutput(info, to)) continue;
      const DocumentKind kind = kindOf(f);
      // Older formats go through LibreOffice, where it is there.
      if ((kind == DocumentKind::olderFormat && !office) || (kind == DocumentKind::text && !looksLikeText(f))) {
        ++w.skipped;
        continue;
      }
      w.jobs.push_back({f, outputDir.isEmpty() ? QString() : QDir(outputDir).filePath(base.relativeFilePath(info.absoluteFilePath())), kind});
    }
  }
  return w;
}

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
    const QByteArray name = current.toLocal8Bit().right(40);
    std::fprintf(stderr, "\r\033[K[%s%s] %zu/%zu %s", QByteArray(static_cast<qsizetype>(filled), '#').constData(),
                 QByteArray(static_cast<qsizetype>(kWidth - filled), ' ').constData(), done, total_, name.constData());
    std::fflush(stderr);
  }

 private:
  std::size_t total_;
  bool shown_;
};

int convertFolders(const QStringList& roots, const QString& outputDir, int jobCount, bool strict, const Settings& settings) {
  Walk w = walk(roots, outputDir, settings.to);
  for (const QString& e : std::as_const(w.errors)) say(e);
  Inputs inputs;
  for (const Job& j : w.jobs)
    if (const auto id = io::regularFileId(j.input)) inputs.ids.push_back(*id);

  std::atomic<std::size_t> next{0};
  std::mutex lock;  // over the counts, the bar and standard error
  std::size_t done = 0, converted = 0, skipped = w.skipped, withWarnings = 0, failed = static_cast<std::size_t>(w.errors.size());
  Progress progress(w.jobs.size());
  progress.draw(0, QString());

  const auto work = [&] {
    for (std::size_t i = next++; i < w.jobs.size(); i = next++) {
      const Job& job = w.jobs[i];
      {
        const std::lock_guard<std::mutex> hold(lock);
        progress.draw(done, job.input);
      }
      FileReport report(job.input, false);
      FileResult r;
      const QString target = targetOf(job, settings.to);
      const QString folder = QFileInfo(target).path();
      if (!QDir().mkpath(folder)) {
        report.error(QStringLiteral("cannot make the folder %1").arg(folder));
        r.result = Result::failed;
      } else if (job.kind != DocumentKind::text) {
        r = convertOneDocument(job.input, job.kind, target, inputs, settings, report, true);
      } else if (const QString no = refusal(target, inputs, settings); !no.isEmpty()) {
        report.line(no);
        r.result = inputs.contains(io::regularFileId(target)) ? Result::failed : Result::skipped;
      } else {
        io::OutputFile out;
        QString outputError = out.open(target);
        if (outputError.isEmpty()) r = convertOneText(job.input, out, report, outputError);
        if (!outputError.isEmpty()) {
          report.line(QStringLiteral("dovetta-cli: ") + outputError);
          r.result = Result::failed;
        } else if (r.result == Result::converted) {
          if (const QString error = out.finish(); !error.isEmpty()) {
            report.line(QStringLiteral("dovetta-cli: ") + error);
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
      progress.draw(done, job.input);
    }
  };
  std::vector<std::thread> threads;
  const std::size_t count = std::clamp<std::size_t>(static_cast<std::size_t>(jobCount), 1, std::max<std::size_t>(1, w.jobs.size()));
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
      "beside its input as NAME-unicode.EXT, or under --output-dir in the same tree."));
  const QCommandLineOption fontOption(QStringLiteral("font"),
                                      QStringLiteral("The Unicode font for converted document text (default: Times New Roman)."),
                                      QStringLiteral("NAME"), QStringLiteral("Times New Roman"));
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
  const QStringList arguments = commandArguments();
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
  int documents = 0;
  for (const QString& f : files) documents += kindOf(f) != DocumentKind::text;
  if (parser.isSet(outOption) && documents > 0 && files.size() > 1)
    return usageError(QStringLiteral("-o takes one document, or text files only"));
  return convertFiles(files, parser.value(outOption), strict, settings);
}

}  // namespace dovetta::cli
