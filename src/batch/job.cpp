// SPDX-License-Identifier: MIT
#include "batch/job.h"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>

#include "batch/text_stream.h"
#include "io/file_name.h"

namespace dovetta::batch {

// Turns one input into one output and gathers what there is to say about it in a FileReport. A
// document is converted to bytes, and finishDocument reports the outcome and writes them last. A
// text is streamed through OutputSink into an io::OutputFile, which the caller opens beforehand
// and finishes afterwards. convertInFolder makes the output's folder and picks one of the two ways
// by the input's kind. In a folder run refusal is asked before either conversion starts, so that
// no input of the run is written over, nor an existing file without --force.
QString plural(std::size_t n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

void FileReport::add(const Line& line) {
  // With a callback nothing is stored: lines() stays empty, and clear() cannot take back what was
  // passed on.
  if (immediate_)
    immediate_(line);
  else
    lines_.push_back(line);
}

void FileReport::warning(const convert::Warning& w) {
  // Notes and warnings are counted apart, so many of one kind do not use up the room of the other.
  if (++(w.note ? notes_ : warnings_) <= convert::kKeptWarnings)
    line(QStringLiteral("%1:%2:%3: %4: %5")
             .arg(where_)
             .arg(w.line)
             .arg(w.column)
             .arg(w.note ? QStringLiteral("note") : QStringLiteral("warning"), QString::fromStdString(w.message)));
}

void FileReport::countRest(std::size_t warnings, std::size_t notes) {
  // The totals come from the caller, not from the counters above. The comparison guards the
  // subtraction, which would wrap around in std::size_t if fewer than kKeptWarnings came.
  if (warnings > convert::kKeptWarnings) line(documents::notShownLine(where_, warnings - convert::kKeptWarnings));
  if (notes > convert::kKeptWarnings) line(documents::notShownLine(where_, notes - convert::kKeptWarnings, true));
}

bool Inputs::contains(const std::optional<io::FileId>& id) const {
  return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
}

std::optional<Line> refusal(const QString& target, const Inputs& inputs, const Settings& settings) {
  if (target == u"-") {
    struct stat st {};
    // Standard output redirected into a regular file is compared by device and inode, which
    // catches a command that reads a file and writes into the same one. A pipe or terminal is let
    // through.
    if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) &&
        inputs.contains(io::FileId{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)}))
      return Line{QStringLiteral("-: standard output is an input of this command"), true};
    return {};
  }
  const auto id = io::regularFileId(target);
  // Tested before `force`, so --force does not let a run write over its own input.
  if (inputs.contains(id)) return Line{QStringLiteral("%1: is an input of this command; not written").arg(target), true};
  if (id && !settings.force) return Line{QStringLiteral("%1: exists; --force writes over it").arg(target), true};
  return {};
}

bool extensionFits(const QString& target, const QString& extension) {
  if (target == u"-" || extension.isEmpty()) return true;
  struct stat st {};
  // A target that does not exist yet makes stat fail, and is then judged by its name below.
  if (::stat(io::nameBytes(target).constData(), &st) == 0 && !S_ISREG(st.st_mode)) return true;
  // A page keeps its own name, .htm or none, but is named as no other kind.
  const QString suffix = QFileInfo(target).suffix();
  if (const documents::Format* f = documents::formatNamed(extension); f && f->kind == DocumentKind::html) {
    const documents::Format* named = documents::formatNamed(suffix);
    return !named || named == f;
  }
  return suffix.compare(extension, Qt::CaseInsensitive) == 0;
}

bool textFits(const QString& target) {
  if (target == u"-" || documents::documentKindByName(target) == DocumentKind::text) return true;
  struct stat st {};
  return ::stat(io::nameBytes(target).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// ---- One document ---------------------------------------------------------

io::OutputRules outputRules(const Settings& settings, bool named) { return {.replace = settings.force, .streams = named}; }

FileResult finishDocument(const documents::DocumentOutcome& o, const QString& target, FileReport& report, bool inFolder,
                          io::OutputRules rules) {
  if (!o.error.isEmpty()) {
    report.error(o.error);
    return {Result::failed};
  }
  for (const documents::DocumentWarning& w : o.warnings) report.line(w.line(report.where()));
  for (const QString& rest : o.restLines(report.where())) report.line(rest);
  if (!o.note.isEmpty()) report.line(QStringLiteral("%1: %2").arg(report.where(), o.note));
  // Clamped before the cast, as a count of -1 would become the largest std::size_t.
  const std::size_t warnings = static_cast<std::size_t>(std::max(0, o.warningCount));
  const std::size_t notes = static_cast<std::size_t>(std::max(0, o.noteCount));
  if (o.runs == 0) {
    report.line(QStringLiteral("%1: no SPIonic text in it; %2").arg(report.where(), inFolder ? QStringLiteral("skipped") : QStringLiteral("nothing written")));
    return {Result::skipped, warnings};
  }
  // The extension is taken from the outcome, hence a check after converting. It still precedes the
  // write, so a misfit leaves the target as it was.
  if (!extensionFits(target, o.extension)) {
    report.error(target, QStringLiteral("a converted %1 document must end in .%1").arg(o.extension));
    return {Result::failed, warnings, notes};
  }
  if (target == u"-" && ::isatty(STDOUT_FILENO)) {
    report.error(QStringLiteral("a converted .%1 document is not written to a terminal; name its file with -o").arg(o.extension));
    return {Result::failed, warnings, notes};
  }
  if (const QString error = io::writeOutputFile(target, o.bytes, rules); !error.isEmpty()) {
    report.namedError(error);
    return {Result::failed, warnings, notes};
  }
  // The three texts go in through one arg call, which fills all places in one pass, so a file name
  // with %2 in it stays as it is.
  if (!inFolder)
    report.line(QStringLiteral("%1: %2 converted into %3")
                    .arg(report.where(), plural(static_cast<std::size_t>(o.runs), "run of SPIonic text", "runs of SPIonic text"),
                         target == u"-" ? QStringLiteral("standard output") : target));
  return {Result::converted, warnings, notes};
}

FileResult convertOneDocument(const QString& in, DocumentKind kind, const QString& target, const Inputs& inputs,
                              const Settings& settings, FileReport& report, bool inFolder, const std::optional<io::FileId>& id,
                              bool targetNamed, const ReadBytes* read) {
  const auto failed = [&](const QString& reason) {
    report.error(reason);
    return FileResult{Result::failed};
  };
  struct stat st {};
  // With an id, lstat looks at the entry itself; without one, stat follows a link to its file.
  if ((id ? ::lstat(io::nameBytes(in).constData(), &st) : ::stat(io::nameBytes(in).constData(), &st)) != 0)
    return failed(io::systemReason(errno));
  if (S_ISDIR(st.st_mode)) return failed(QStringLiteral("is a directory"));
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return failed(QStringLiteral("is not a regular file"));
  // Asked before the conversion, so no work is spent on an output that may not be written. The
  // line added is an error line even where the result is only skipped.
  if (const auto no = refusal(target, inputs, settings)) {
    report.add(*no);
    // In a folder an output there already is one not to touch, not a fault.
    return {inFolder && !inputs.contains(io::regularFileId(target)) ? Result::skipped : Result::failed};
  }

  documents::DocumentOutcome o;
  if (kind == DocumentKind::olderFormat && settings.office) {
    // The run's LibreOffice reads the file as the walk listed it.
    o = settings.office->convert(in, settings.font, settings.options());
  } else if (kind == DocumentKind::olderFormat && !id) {
    o = documents::convertOlderDocument(in, settings.font, settings.to, 120, settings.options());
  } else {
    // A file a folder listed is read here, through the checked descriptor
    // (or taken as the walk read it, where it is still that file), and
    // LibreOffice gets its bytes: never the name, which could have been
    // swapped since.
    const bool unchanged = read && !read->bytes.isEmpty() && read->device == static_cast<quint64>(st.st_dev) &&
                           read->inode == static_cast<quint64>(st.st_ino) && read->size == static_cast<qint64>(st.st_size) &&
                           read->modifiedNs == static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    QByteArray bytes;
    // The walk's bytes serve only if device, inode, size and modification time all match `st`. The
    // time is compared in nanoseconds: 5 s and 7 ns make 5000000007. An empty copy counts as none,
    // and the file is read. The shift is done in qint64 because 2147483648 does not fit a 32-bit
    // int.
    if (unchanged) bytes = read->bytes;
    else if (const QString error = io::readFile(in, bytes, qint64(1) << 31, id); !error.isEmpty()) return failed(error);
    // Bytes carry no name, so the older format is told by the suffix: `Old.DOC` gives doc.
    o = kind == DocumentKind::olderFormat
            ? documents::convertOlderDocumentBytes(bytes, QFileInfo(in).suffix().toLower(), settings.font, settings.to, 120, settings.options())
            : documents::convertDocumentBytes(bytes, settings.font, {}, settings.options());
  }
  return finishDocument(o, target, report, inFolder, outputRules(settings, targetNamed));
}

// ---- Text -----------------------------------------------------------------

namespace {

class OutputSink : public TextSink {
 public:
  OutputSink(io::OutputFile& out, FileReport& report) : out_(out), report_(report) {}
  // An empty string means written; anything else stops convertText at that chunk and comes back as
  // its outputError.
  QString write(std::string_view utf8) override { return out_.write(utf8.data(), utf8.size()); }
  void warning(const convert::Warning& w) override { report_.warning(w); }

 private:
  io::OutputFile& out_;
  FileReport& report_;
};

}  // namespace

// `out` must be open already and is not finished here: the caller does that, going by the result.
// `outputError` is overwritten by the call and left for the caller to report, while an error of
// the input goes into the report here.
FileResult convertOneText(const QString& in, io::OutputFile& out, FileReport& report, QString& outputError, std::string alreadyRead,
                          const convert::Options& options, const std::optional<io::FileId>& id) {
  OutputSink sink(out, report);
  const TextOutcome t = convertText(in, sink, std::move(alreadyRead), options, id);
  report.countRest(t.warnings, t.notes);
  if (t.readAsWindows1252) report.line(QStringLiteral("%1: not UTF-8; read as Windows-1252").arg(report.where()));
  outputError = t.outputError;
  if (!t.error.isEmpty()) report.error(t.error);
  if (!t.error.isEmpty() || !t.outputError.isEmpty()) return {Result::failed, t.warnings, t.notes};
  // `changed` is set once a chunk comes out different from what went in, so a text that passes
  // through unaltered is skipped.
  return {t.changed ? Result::converted : Result::skipped, t.warnings, t.notes};
}

// ---- In a folder run -------------------------------------------------------

FileResult convertInFolder(const Input& input, const Output& output, const Inputs& inputs, const Settings& settings,
                           FileReport& report) {
  // Decided before makePath, so a text left alone does not get a folder made for it.
  if (input.plainText && !settings.everyText) {
    report.line(QStringLiteral("%1: reads as plain text; name it, or use --text to convert it").arg(report.where()));
    return {Result::skipped};
  }
  const QString& target = output.path;
  const QString folder = QFileInfo(target).path();
  if (!output.refusal.isEmpty()) {
    report.error(output.refusal);
    return {Result::failed};
  }
  // Under an output folder, the folders of the tree are ours to make.
  QString trusted;
  // An output beside its input has the same folder, and `trusted` stays empty. Otherwise the
  // input's own subfolders are cut off the end: for relative `a/b/x.txt` and folder `/out/a/b`,
  // tree is `a/b`, and the first 8 - 3 - 1 = 4 characters leave `/out`.
  const bool underOutputFolder = QFileInfo(input.path).path() != folder;
  if (const QString tree = QFileInfo(input.relative).path();
      underOutputFolder && !input.relative.isEmpty() && tree != u"." && folder.endsWith(u'/' + tree))
    trusted = folder.left(folder.size() - tree.size() - 1);
  if (const QString error = io::makePath(folder, trusted); !error.isEmpty()) {
    report.error(QStringLiteral("cannot make the folder %1: %2").arg(folder, error));
    return {Result::failed};
  }
  if (input.kind != DocumentKind::text)
    return convertOneDocument(input.path, input.kind, target, inputs, settings, report, true, input.id, false, &input.read);
  if (const auto no = refusal(target, inputs, settings)) {
    report.add(*no);
    // An input as target is a failure, an output merely there already a skip, as in
    // convertOneDocument.
    return {inputs.contains(io::regularFileId(target)) ? Result::failed : Result::skipped};
  }
  FileResult r;
  io::OutputFile out;
  QString outputError = out.open(target, outputRules(settings, false));
  if (outputError.isEmpty()) r = convertOneText(input.path, out, report, outputError, {}, settings.options(), input.id);
  // Looked at before r.result, as a FileResult starts out as converted: after a failed open
  // convertOneText never ran, and r would still claim success.
  if (!outputError.isEmpty()) {
    report.namedError(outputError);
    r.result = Result::failed;
  } else if (r.result == Result::converted) {
    if (const QString error = out.finish(); !error.isEmpty()) {
      report.namedError(error);
      r.result = Result::failed;
    }
  }
  // Unchanged text held no SPIonic, such as a file already in Unicode:
  // nothing is written for it, and what the converter found odd in it
  // (every Greek letter has no glyph in the font) is no news.
  if (r.result == Result::skipped) {
    // This drops the Windows-1252 line too. It works on lines held back, so the report must have
    // no callback, as in run.
    report.clear();
    // run adds up warnings and notes whatever the result, so a skipped file must bring none.
    r.warnings = 0;
    r.notes = 0;
  }
  return r;
}

}  // namespace dovetta::batch
