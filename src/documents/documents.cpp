// SPDX-License-Identifier: MIT
#include "documents/documents.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "documents/archive.h"
#include "documents/conversion.h"
#include "documents/libreoffice.h"
#include "documents/odf.h"
#include "documents/wordprocessingml.h"
#include "io/file_name.h"

namespace dovetta::documents {
namespace {

// The first bytes of a regular file; nothing for any other, or where it
// cannot be read.
QByteArray headOf(const QString& path) {
  // The reason for a failed open is dropped: callers get an empty array and fall back on the
  // file's name.
  QString error;
  const int fd = io::openRegularToRead(path, error);
  if (fd < 0) return {};
  QByteArray head(4096, Qt::Uninitialized);
  ssize_t n;
  // A signal can interrupt the read before any byte arrives, so it is tried again. One successful
  // read is enough, even if it brings fewer than 4096 bytes.
  do n = ::read(fd, head.data(), static_cast<std::size_t>(head.size()));
  while (n < 0 && errno == EINTR);
  ::close(fd);
  // Cuts off the uninitialized tail, so no signature is looked for in stray memory. A failed read
  // leaves n at -1, which becomes 0 and gives an empty head.
  head.truncate(std::max<ssize_t>(n, 0));
  return head;
}



}  // namespace

// Only the exact lower-case "odt" chooses it; an empty string or anything else gives "docx".
QString olderFormatTarget(const QString& to) { return to == u"odt" ? QStringLiteral("odt") : QStringLiteral("docx"); }

DocumentKind documentKindByName(const QString& path) {
  const Format* f = formatNamed(QFileInfo(path).suffix());
  return f ? f->kind : DocumentKind::text;
}

// No extension is passed on, so for a signature shared by Word and Works the first row wins. Both
// rows are olderFormat, so the kind comes out the same.
DocumentKind documentKindOf(const QByteArray& head) {
  const Format* f = formatOf(head);
  return f ? f->kind : DocumentKind::text;
}

DocumentKind documentKind(const QString& path) {
  if (path == u"-") return DocumentKind::text;
  const QByteArray head = headOf(path);
  // An empty file has an empty head as well, so a zero-byte "x.docx" counts as docx by its name.
  return head.isEmpty() ? documentKindByName(path) : documentKindOf(head);
}

QString convertedDocumentExtensionOf(const QByteArray& bytes, const QString& to) {
  const Format* f = formatOf(bytes.left(4096));
  if (!f) return {};
  // A row without outputKind is an older format, whose extension depends on `to` and not on the
  // content.
  if (!f->outputKind) return olderFormatTarget(to);
  try {
    return f->outputKind(bytes, {});
  } catch (const DocumentError&) {
    // A package that cannot be read gives the same empty answer as no document at all. An HTML
    // page also gives an empty one, through its outputKind, so callers must have a fallback.
    return {};
  }
}

QString convertedDocumentExtension(const QString& path, const QString& to) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  const Format* f = formatOf(headOf(path));
  // Content of no known format leaves only the name to go by: "old.doc" gives the older format's
  // target, "notes.TXT" gives "txt".
  if (!f) return documentKindByName(path) == DocumentKind::olderFormat ? olderFormatTarget(to) : suffix;
  QByteArray bytes;
  // The whole file is read only for formats whose kind lies in their content. readFile returns an
  // error message, so a non-empty result means failure and the input's suffix stands.
  if (f->outputKind && !io::readFile(path, bytes).isEmpty()) return suffix;
  const QString extension = f->outputKind ? convertedDocumentExtensionOf(bytes, to) : olderFormatTarget(to);
  return extension.isEmpty() ? suffix : extension;
}

QString convertedDocumentPath(const QString& path, const QString& to) {
  const QFileInfo info(path);
  const QString extension = convertedDocumentExtension(path, to);
  // completeBaseName drops only the last suffix: "a.b.docx" becomes "a.b-unicode.docx".
  const QString name = info.completeBaseName() + QStringLiteral("-unicode") + (extension.isEmpty() ? QString() : u'.' + extension);
  // QFileInfo gives "." as the path of both "x.docx" and "./x.docx"; the prefix is kept only where
  // the caller wrote it.
  return info.path() == u"." && !path.startsWith(u"./") ? name : info.path() + u'/' + name;
}

QStringList DocumentOutcome::restLines(const QString& file) const {
  const auto notes = static_cast<int>(std::count_if(warnings.begin(), warnings.end(), [](const DocumentWarning& w) { return w.warning.note; }));
  // The kept list mixes warnings and notes, so each is counted apart. With 60 kept, 10 of them
  // notes, a warningCount of 75 and a noteCount of 10, 75 - (60 - 10) = 25 warnings are not shown
  // and no notes.
  const int rest = warningCount - (static_cast<int>(warnings.size()) - notes), restNotes = noteCount - notes;
  QStringList lines;
  if (rest > 0) lines << notShownLine(file, static_cast<std::size_t>(rest));
  if (restNotes > 0) lines << notShownLine(file, static_cast<std::size_t>(restNotes), true);
  return lines;
}

DocumentOutcome convertDocumentBytes(const QByteArray& input, const QString& font, const DocumentLimits& limits,
                                     const convert::Options& options) {
  DocumentOutcome outcome;
  Conversion c;
  c.font = font.isEmpty() ? kDefaultFont : font;
  c.options = options;
  try {
    const Format* f = formatOf(input.left(4096));
    if (!f) throw DocumentError(QStringLiteral("no word-processor document: neither a zip package, OpenDocument XML nor an HTML page"));
    if (!f->convert) throw DocumentError(QStringLiteral("an older format; it converts through LibreOffice"));
    // The converter fills c as it goes and sets the extension; the counts reach the outcome only
    // further down, after success.
    outcome.bytes = f->convert(input, c, limits, outcome.extension);
  } catch (const DocumentError& e) {
    outcome.error = e.message();
  } catch (const std::bad_alloc&) {
    outcome.error = QStringLiteral("too large to convert in this computer's memory");
  }
  // Returning here leaves runs, parts and warnings at their defaults, so a failed conversion
  // doesn't report work from a document that was not made.
  if (!outcome.error.isEmpty()) {
    outcome.bytes.clear();
    return outcome;
  }
  outcome.runs = c.runs;
  outcome.symbolsLeft = c.symbolsLeft;
  outcome.parts = c.parts;
  outcome.warnings = std::move(c.warnings);
  outcome.warningCount = c.warningCount;
  outcome.noteCount = c.noteCount;
  return outcome;
}

std::optional<QString> libreOffice() {
  // The first name found on the PATH wins, so "libreoffice" is tried only where there is no
  // "soffice".
  for (const char* name : {"soffice", "libreoffice"}) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!found.isEmpty()) return found;
  }
  return std::nullopt;
}

DocumentOutcome convertOlderDocument(const QString& path, const QString& font, const QString& to, int seconds,
                                     const convert::Options& options) {
  QByteArray bytes;
  if (const QString error = io::readFile(path, bytes); !error.isEmpty()) {
    DocumentOutcome outcome;
    outcome.error = QStringLiteral("cannot read it: %1").arg(error);
    return outcome;
  }
  // The suffix goes along because the bytes alone cannot tell a .wps file from a .doc file.
  return convertOlderDocumentBytes(bytes, QFileInfo(path).suffix(), font, to, seconds, options);
}

DocumentOutcome convertOlderDocumentBytes(const QByteArray& bytes, const QString& extension, const QString& font, const QString& to,
                                          int seconds, const convert::Options& options) {
  DocumentOutcome outcome;
  const QString target = olderFormatTarget(to);
  // LibreOffice reads any file at all, as text where it knows no better:
  // only what starts as a word processor's file goes to it.
  const Format* format = formatOf(bytes.left(4096), extension);
  // A format with a converter of its own is turned away as well, so a zip package named "x.doc"
  // ends here. This comes before the search for LibreOffice, so such content gets the same message
  // whether or not it is installed.
  if (!format || format->convert) {
    outcome.error = QStringLiteral("an older format; save it as .docx in your word processor, then convert that "
                                   "(its content is of no kind LibreOffice reads)");
    return outcome;
  }
  const auto office = libreOffice();
  if (!office) {
    outcome.error = QStringLiteral("an older format; save it as .docx in your word processor, then convert that, "
                                   "or install LibreOffice (apt-get install libreoffice-writer-nogui) to convert it here");
    return outcome;
  }
  // One LibreOffice of its own for the one file: a private profile and
  // folder, its own process group and a memory limit.
  LibreOfficeBatch batch(*office, target, {.seconds = seconds});
  return batch.convert(batch.addBytes(bytes, extension), font, options);
}

}  // namespace dovetta::documents
