// SPDX-License-Identifier: MIT
#pragma once
// The document formats, one row each: the bytes a file of it starts
// with, the names it goes by, the kind of document it is, and how it is
// converted. Every list of formats in the program reads this table, so a
// new format is its reader and one row.

#include <span>
#include <string_view>

#include <QByteArray>
#include <QString>
#include <QStringView>

#include "documents/archive.h"
#include "documents/conversion.h"

namespace dovetta::documents {

enum class DocumentKind { text, docx, odt, olderFormat, html };

struct Format {
  std::string_view name;        // for messages: "Rich Text Format"
  DocumentKind kind;
  std::string_view extensions;  // the names it goes by, blank-separated, its own first
  bool (*startsAs)(const QByteArray& head);  // its signature, in the first 4 KiB
  // Converts a document held in memory into the output's bytes, setting
  // `extension` to the output kind's; fails with DocumentError. None for
  // an older format, which goes through LibreOffice.
  QByteArray (*convert)(const QByteArray& bytes, Conversion& conversion, const DocumentLimits& limits, QString& extension);
  // The output kind's extension, read from the content without converting.
  QString (*outputKind)(const QByteArray& bytes, const DocumentLimits& limits);
  // For an older format: the import filter LibreOffice must be told, where
  // it would otherwise read a damaged file as plain text.
  std::string_view libreOfficeFilter;
};

std::span<const Format> formats();

// The format whose signature `head` has, or none (text). Where formats
// share a signature (Word's and Works' files), the one that goes by
// `extension`, else the first.
const Format* formatOf(const QByteArray& head, QStringView extension = {});

// The format that goes by `extension` (without the dot, any case), or none.
const Format* formatNamed(QStringView extension);

}  // namespace dovetta::documents
