// SPDX-License-Identifier: MIT
#pragma once
// One file's conversion: a document into its own output, or a text into an
// output that may take several, with the lines it says gathered in order.
// The console tool's single-file mode and the folder run (batch/run.h) both
// convert through these; the names of outputs come from batch.h alone.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "batch/batch.h"
#include "convert/spionic.h"
#include "documents/documents.h"
#include "documents/libreoffice.h"
#include "io/output_file.h"

namespace dovetta::batch {

// "3 files", "1 run of SPIonic text".
QString plural(std::size_t n, const char* one, const char* many);

struct Settings {
  QString font;
  bool force = false;
  QString to = QStringLiteral("docx");  // what an older format becomes: "docx", or "odt"
  bool keepExisting = false;  // a folder run's outputs that are there already stay, the new ones beside
  bool everyText = false;     // a folder run converts its plain text files too (Input::plainText)
  bool asTyped = false;       // every mark where it fell: no typing habit read as punctuation
  convert::Scheme from = convert::Scheme::spionic;  // what text is written in
  bool toSpionic = false;     // text the other way: Unicode Greek into SPIonic's keys
  // The run's one LibreOffice, which older formats go through; none, and
  // each starts its own.
  documents::LibreOfficeBatch* office = nullptr;

  convert::Options options() const { return {.asTyped = asTyped, .from = from, .toSpionic = toSpionic}; }
};

// A line a conversion says. An error line reads "FILE: reason", and the
// one who shows it names the program before it, as a console does.
struct Line {
  QString text;
  bool error = false;
  friend bool operator==(const Line&, const Line&) = default;
};

// What one file's conversion says. Held back, the lines of files converted
// side by side do not mix; passed on at once (`immediate`), they come
// between the bytes of a text written to a terminal.
class FileReport {
 public:
  using Immediate = std::function<void(const Line&)>;
  explicit FileReport(QString where, Immediate immediate = {}) : where_(std::move(where)), immediate_(std::move(immediate)) {}

  void line(const QString& text) { add({text, false}); }
  // "WHERE: reason"
  void error(const QString& reason) { error(where_, reason); }
  void error(const QString& file, const QString& reason) { add({QStringLiteral("%1: %2").arg(file, reason), true}); }
  // An error that names its file already, as the io layer's do.
  void namedError(const QString& error) { add({error, true}); }
  void add(const Line& line);
  // "WHERE:LINE:COLUMN: warning: MESSAGE", or "note:" for a note.
  void warning(const convert::Warning& w);
  // After the last warning: how many of them, and of the notes, were not shown.
  void countRest(std::size_t warnings, std::size_t notes = 0);

  const QString& where() const { return where_; }
  const std::vector<Line>& lines() const { return lines_; }
  // Forgets the lines held back: of a file that turned out to need nothing.
  void clear() { lines_.clear(); }

 private:
  QString where_;
  Immediate immediate_;
  std::vector<Line> lines_;
  std::size_t warnings_ = 0;
  std::size_t notes_ = 0;
};

enum class Result { converted, skipped, failed };

struct FileResult {
  Result result = Result::converted;
  std::size_t warnings = 0;
  std::size_t notes = 0;  // typing habits read as punctuation
};

// The files a run reads, by identity, so that none of them is written.
struct Inputs {
  std::vector<io::FileId> ids;
  bool contains(const std::optional<io::FileId>& id) const;
};

// Why `target` may not be written, or nothing: an error line.
std::optional<Line> refusal(const QString& target, const Inputs& inputs, const Settings& settings);

// Whether a document of the kind `extension` may go to `target`: a file
// must carry the extension, as word processors open it by that; a stream or
// device takes any.
bool extensionFits(const QString& target, const QString& extension);

// Whether text may go to `target`: not into a file named as a document,
// which no word processor would open.
bool textFits(const QString& target);

// What a converted document's outcome says, and the output written. In a
// folder the summary counts the conversions, and no file says its own.
// The target is written by `rules`.
FileResult finishDocument(const documents::DocumentOutcome& o, const QString& target, FileReport& report, bool inFolder,
                          io::OutputRules rules);

// How an output is written: over a file there only with --force; into a
// FIFO or device only where the user named it (-o), never one that turned
// up where this program names an output.
io::OutputRules outputRules(const Settings& settings, bool named);

// With `id`, the input is the file a folder listed (io::openRegularToRead);
// `targetNamed`, the user named the target; `read`, the bytes the walk
// read, used where the file is still as it was.
FileResult convertOneDocument(const QString& in, DocumentKind kind, const QString& target, const Inputs& inputs,
                              const Settings& settings, FileReport& report, bool inFolder = false,
                              const std::optional<io::FileId>& id = std::nullopt, bool targetNamed = false,
                              const ReadBytes* read = nullptr);

// Converts one text into `out`; an error of the output is returned as is,
// one of the input is reported. `alreadyRead` and `id` as for convertText.
FileResult convertOneText(const QString& in, io::OutputFile& out, FileReport& report, QString& outputError,
                          std::string alreadyRead = {}, const convert::Options& options = {},
                          const std::optional<io::FileId>& id = std::nullopt);

// One input of a folder run into the output decided for it, its folder
// made first. A text that held no SPIonic is skipped, and nothing of it
// written or said; one that reads as plain text is skipped with a line
// that says so, unless the settings take every text.
FileResult convertInFolder(const Input& input, const Output& output, const Inputs& inputs, const Settings& settings,
                           FileReport& report);

}  // namespace dovetta::batch
