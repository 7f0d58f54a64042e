#pragma once
// Word-processor documents: the text set in SPIonic, in a .docx or an .odt,
// into Unicode, in a new file. Only that text and its font change; every
// other part of the archive, and every other byte of the parts that hold
// the text, stays as it was.

#include <vector>

#include <QString>

#include "convert/spionic.h"

namespace dovetta::convert {

enum class DocumentKind { text, docx, odt, olderFormat };

// By the file's extension: .docx, .odt, the older .doc and .rtf, or text.
DocumentKind documentKind(const QString& path);

// Where a converted document goes by default: "name-unicode.docx" beside it.
QString convertedDocumentPath(const QString& path);

struct DocumentWarning {
  QString part;  // the archive's member, such as word/document.xml
  Warning warning;
};

struct DocumentOutcome {
  QString error;  // empty on success; then the output exists
  int runs = 0;   // how many runs of SPIonic text were converted
  std::vector<DocumentWarning> warnings;
};

// Writes `out` atomically, or nothing at all; never writes over `in`.
DocumentOutcome convertDocument(const QString& in, const QString& out, const QString& font);

}  // namespace dovetta::convert
