// SPDX-License-Identifier: MIT
#pragma once
// One run of conversions, before any of it starts: the inputs found in the
// folders walked, and the output of each, decided for all of them at once,
// so that no two inputs ever share one output.
//
// Names are those of io/file_name.h: bytes that are not UTF-8 ride along
// as lone surrogates, and every file is reached by its name's bytes.
//
// Outputs are named after their inputs:
//   beside it        thesis.docx -> thesis-unicode.docx
//   under a folder   thesis.docx -> OUT/thesis.docx, in the tree walked
// with the extension of the converted kind: thesis.doc becomes a .docx.
// Where two inputs would meet in one output (thesis.doc and thesis.docx),
// the one whose own extension is the output's keeps the name, and every
// other takes its whole name as the stem: thesis.doc-unicode.docx, or
// OUT/thesis.doc.docx. An input that still meets another gets no output.

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "documents/documents.h"
#include "io/file_name.h"

namespace dovetta::batch {

using documents::DocumentKind;

// What an input's output is named after.
// A document's bytes as the walk read them, with what the file was then,
// so that its job need not read it again while it is unchanged.
struct ReadBytes {
  QByteArray bytes;  // empty where not kept
  quint64 device = 0, inode = 0;
  qint64 size = -1, modifiedNs = 0;
};

struct Input {
  QString path;
  DocumentKind kind = DocumentKind::text;
  QString extension;   // of the converted document's kind; empty for text
  QString relative;    // under an output folder: its path from the folder walked
  bool looksLikeText = true;  // no NUL in its first block: text, not some binary file
  bool plainText = false;     // text found in a folder that does not read as SPIonic Greek
  std::optional<io::FileId> id = std::nullopt;  // the file the walk found: one swapped for another meanwhile is not read
  ReadBytes read{};           // a small package read whole to name its output's kind
};

// One reading of a file: its kind by content, and where `extension` is
// asked for, the converted kind's extension (a .docm stays a .docm). A
// FIFO or device is read once, as text, and a look at its head would take
// its first bytes: there only a document's name makes it a document,
// which is then refused. A file named as a document whose content is none
// is of the kind its name says, and damaged, not text, so that its bytes
// are never converted as text with success. A text's first bytes also
// tell whether it reads as SPIonic Greek (convert/greek_measure.h): one
// with words that do not is plain text.
struct Classified {
  DocumentKind kind = DocumentKind::text;
  QString extension;
  bool looksLikeText = true;
  bool plainText = false;
  ReadBytes read{};  // a package read whole for its extension
};
// With `id`, as io::openRegularToRead.
Classified classify(const QString& path, const QString& to, bool extension, const std::optional<io::FileId>& id = std::nullopt);
DocumentKind kindOf(const QString& path);

// Classifies each input, through `jobs` threads at once.
void classifyAll(std::vector<Input>& inputs, const QString& to, int jobs);

// A problem with one file or folder, told as "PATH: reason".
struct Problem {
  QString path;
  QString reason;
};

struct Walk {
  std::vector<Input> inputs;  // in the order of their paths, classified
  std::size_t skipped = 0;    // files of no kind to convert
  std::vector<QString> needOffice;  // of those, older formats, where LibreOffice is not there
  std::vector<Problem> problems;
};

// The text files and documents in `roots`, folders walked all the way
// down. Hidden files and folders, symbolic links, devices and FIFOs inside
// the folders are passed over, as are the output folder and earlier
// outputs (NAME-unicode.EXT beside its NAME.EXT), so that a second run does
// not convert the first one's outputs. A text file inside the folders that
// reads as plain text is marked so (Input::plainText); a file given as a
// root is what its user asked for, and never is. Older formats count only where
// LibreOffice is there (`office`). A folder that cannot be read is a
// problem, never silently missing. Each file is read once, through `jobs`
// threads at once, for its kind and its output's, and is an input once
// however many of the roots hold it. Each folder is opened from the one
// above without following a link, and must be the folder that one listed.
Walk walk(const QStringList& roots, const QString& outputDir, const QString& to, bool office, int jobs);

// The first of `roots` that the output folder is, or holds: there the
// outputs would land among the inputs, and over the originals with --force.
// Paths compare canonical, through links and without a closing slash, the
// part of the output folder not made yet cleaned.
std::optional<QString> rootInOutputFolder(const QStringList& roots, const QString& outputDir);

struct Output {
  QString path;     // where it is written; empty where refused
  QString refusal;  // why it has none: the reason, for "INPUT: reason"
};

// Every input's output: beside it, or under `outputDir` (non-empty) by its
// relative path. One for each input, in their order.
// With `keepExisting`, an output that is there already is kept, and the new
// one takes the next free name: NAME-unicode-2.EXT, NAME-unicode-3.EXT.
std::vector<Output> decideOutputs(const std::vector<Input>& inputs, const QString& outputDir, bool keepExisting = false);

}  // namespace dovetta::batch
