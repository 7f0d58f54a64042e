// SPDX-License-Identifier: MIT
#pragma once
// Word-processor documents: the text set in SPIonic, in a WordprocessingML
// package (.docx, .docm, .dotx, .dotm), an OpenDocument text (.odt, .ott,
// flat .fodt), an HTML page (.html, .htm, .xhtml) or, through LibreOffice,
// an older format, into Unicode. Only that text and its font change; every
// other part of the archive, and every other byte of the parts (or page)
// that hold the text, stays as it was.
//
// The layer makes the output's bytes in memory and writes no output file
// itself (only LibreOffice's scratch copies, in a folder of their own), so
// that one caller decides how outputs are written.

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "convert/spionic.h"
#include "documents/archive.h"
#include "documents/conversion.h"
#include "documents/formats.h"

namespace dovetta::documents {

// The font converted text is set in, unless the caller names another: one
// that every word processor has, with the whole of polytonic Greek.
inline const QString kDefaultFont = QStringLiteral("Times New Roman");

// By the file's content: a zip package, flat ODF XML, an older word
// processor's file, or text. Where the file cannot be read, by its extension.
DocumentKind documentKind(const QString& path);
// By the name alone: the kind its extension names, or text.
DocumentKind documentKindByName(const QString& path);
// The same by the first bytes of a file or stream (4 KiB are enough).
DocumentKind documentKindOf(const QByteArray& head);

// The extension of the converted document's kind, from the input's
// content: "docm" for a macro-enabled package, "docx" for an older format
// (or "odt" with `to` "odt"), "fodt" for flat ODF.
QString convertedDocumentExtension(const QString& path, const QString& to = {});
// The same for a document held in memory; empty where it is none.
QString convertedDocumentExtensionOf(const QByteArray& bytes, const QString& to = {});

// What LibreOffice makes of an older format: "odt" for `to` "odt", else
// "docx".
QString olderFormatTarget(const QString& to);

// Where a converted document goes by default: "name-unicode.docx" beside it,
// with the extension of its kind.
QString convertedDocumentPath(const QString& path, const QString& to = {});

struct DocumentOutcome {
  QString error;         // empty on success
  QString note;          // one line on what was done besides, if anything
  int runs = 0;          // runs (spans) of SPIonic text converted
  int symbolsLeft = 0;   // symbol characters of other fonts, left as they are
  QStringList parts;     // the parts rewritten
  std::vector<DocumentWarning> warnings;  // the first convert::kKeptWarnings, and as many notes
  int warningCount = 0;                   // all of them, notes aside
  int noteCount = 0;
  QString extension;     // of the output's kind, such as "docm"
  QByteArray bytes;      // the output document

  // "FILE: N more warnings not shown", and the same for notes, where
  // some were not kept; else empty.
  QStringList restLines(const QString& file) const;
};

// Converts a document held in memory; the format comes from its content.
DocumentOutcome convertDocumentBytes(const QByteArray& input, const QString& font, const DocumentLimits& limits = {},
                                     const convert::Options& options = {});

// LibreOffice (soffice), where it is on the PATH; then older formats
// (.doc, .rtf, .wpd, .wps, .sxw) convert through it.
std::optional<QString> libreOffice();

// An older format: through LibreOffice into .docx (or .odt with `to`
// "odt"), then converted. A private profile and folder; a time limit.
DocumentOutcome convertOlderDocument(const QString& path, const QString& font, const QString& to = {}, int seconds = 120,
                                     const convert::Options& options = {});
// The same for one held in memory; `extension` is the one it came under,
// which tells a Works file from a Word file of the same signature.
DocumentOutcome convertOlderDocumentBytes(const QByteArray& bytes, const QString& extension, const QString& font,
                                          const QString& to = {}, int seconds = 120, const convert::Options& options = {});

}  // namespace dovetta::documents
