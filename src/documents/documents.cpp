#include "documents/documents.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "documents/archive.h"
#include "documents/conversion.h"
#include "documents/odf.h"
#include "documents/wordprocessingml.h"
#include "io/file_name.h"
#include "io/output_file.h"

namespace dovetta::documents {
namespace {

enum class Format { wordPackage, odfPackage, olderPackage, flatOdf, older, text };

// By the first bytes: the signatures of zip, of OLE2 (.doc, .wps), of RTF
// and WordPerfect; an ODF package by the mimetype member it starts with.
Format formatOf(const QByteArray& head) {
  if (Archive::isZip(head)) {
    if (head.contains("mimetypeapplication/vnd.oasis.opendocument.text")) return Format::odfPackage;
    if (head.contains("mimetypeapplication/vnd.sun.xml.writer")) return Format::olderPackage;
    if (head.contains("mimetype")) return Format::odfPackage;  // a kind that converting names
    return Format::wordPackage;
  }
  if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") || head.startsWith("{\\rtf") || head.startsWith("\xFFWPC"))
    return Format::older;
  if (isFlatOdfText(head)) return Format::flatOdf;
  return Format::text;
}

// The first bytes of a regular file; nothing for any other, or where it
// cannot be read.
QByteArray headOf(const QString& path) {
  QString error;
  const int fd = io::openRegularToRead(path, error);
  if (fd < 0) return {};
  QByteArray head(4096, Qt::Uninitialized);
  ssize_t n;
  do n = ::read(fd, head.data(), static_cast<std::size_t>(head.size()));
  while (n < 0 && errno == EINTR);
  ::close(fd);
  head.truncate(std::max<ssize_t>(n, 0));
  return head;
}


QString olderTarget(const QString& to) { return to == u"odt" ? QStringLiteral("odt") : QStringLiteral("docx"); }

}  // namespace

DocumentKind documentKindByName(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  for (const char* s : {"docx", "docm", "dotx", "dotm"})
    if (suffix == QLatin1String(s)) return DocumentKind::docx;
  for (const char* s : {"odt", "ott", "fodt"})
    if (suffix == QLatin1String(s)) return DocumentKind::odt;
  for (const char* s : {"doc", "dot", "rtf", "wpd", "wps", "sxw"})
    if (suffix == QLatin1String(s)) return DocumentKind::olderFormat;
  return DocumentKind::text;
}

DocumentKind documentKindOf(const QByteArray& head) {
  switch (formatOf(head)) {
    case Format::wordPackage:
      return DocumentKind::docx;
    case Format::odfPackage:
    case Format::flatOdf:
      return DocumentKind::odt;
    case Format::olderPackage:
    case Format::older:
      return DocumentKind::olderFormat;
    case Format::text:
      break;
  }
  return DocumentKind::text;
}

DocumentKind documentKind(const QString& path) {
  if (path == u"-") return DocumentKind::text;
  const QByteArray head = headOf(path);
  return head.isEmpty() ? documentKindByName(path) : documentKindOf(head);
}

QString convertedDocumentExtensionOf(const QByteArray& bytes, const QString& to) {
  try {
    switch (bytes.isEmpty() ? Format::text : formatOf(bytes.left(4096))) {
      case Format::older:
      case Format::olderPackage:
        return olderTarget(to);
      case Format::flatOdf:
        return QStringLiteral("fodt");
      case Format::wordPackage:
      case Format::odfPackage: {
        const Archive archive = Archive::read(bytes);
        return archive.find(QStringLiteral("mimetype")) && !archive.find(QStringLiteral("[Content_Types].xml"))
                   ? odfPackageKind(archive, {})
                   : wordPackageKind(archive, {});
      }
      case Format::text:
        break;
    }
  } catch (const DocumentError&) {
  }
  return {};
}

QString convertedDocumentExtension(const QString& path, const QString& to) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  const QByteArray head = headOf(path);
  if (head.isEmpty() || formatOf(head) == Format::text)
    return documentKindByName(path) == DocumentKind::olderFormat ? olderTarget(to) : suffix;
  QByteArray bytes;
  if (formatOf(head) == Format::wordPackage || formatOf(head) == Format::odfPackage) {
    if (!io::readFile(path, bytes).isEmpty()) return suffix;
  } else {
    bytes = head;
  }
  const QString extension = convertedDocumentExtensionOf(bytes, to);
  return extension.isEmpty() ? suffix : extension;
}

QString convertedDocumentPath(const QString& path, const QString& to) {
  const QFileInfo info(path);
  const QString extension = convertedDocumentExtension(path, to);
  const QString name = info.completeBaseName() + QStringLiteral("-unicode") + (extension.isEmpty() ? QString() : u'.' + extension);
  return info.path() == u"." && !path.startsWith(u"./") ? name : info.path() + u'/' + name;
}

QString DocumentWarning::line(const QString& file) const {
  return QStringLiteral("%1: part %2, paragraph %3: warning: %4, near \"%5\"").arg(file, part).arg(paragraph).arg(message, snippet);
}

QString DocumentOutcome::restLine(const QString& file) const {
  const int rest = warningCount - static_cast<int>(warnings.size());
  if (rest <= 0) return {};
  return QStringLiteral("%1: %2 more warning%3 not shown").arg(file).arg(rest).arg(rest == 1 ? "" : "s");
}

DocumentOutcome convertDocumentBytes(const QByteArray& input, const QString& font, const DocumentLimits& limits) {
  DocumentOutcome outcome;
  Conversion c;
  c.font = font.isEmpty() ? QStringLiteral("Times New Roman") : font;
  try {
    switch (formatOf(input.left(4096))) {
      case Format::wordPackage:
      case Format::odfPackage:
      case Format::olderPackage: {
        Archive archive = Archive::read(input);
        if (archive.find(QStringLiteral("mimetype")) && !archive.find(QStringLiteral("[Content_Types].xml"))) {
          outcome.extension = odfPackageKind(archive, limits);
          if (outcome.extension == u"sxw") throw DocumentError(QStringLiteral("an older format; it converts through LibreOffice"));
          convertOdfPackage(archive, c, limits);
        } else {
          outcome.extension = wordPackageKind(archive, limits);
          convertWordPackage(archive, c, limits);
        }
        outcome.bytes = c.parts.isEmpty() ? input : archive.write();
        break;
      }
      case Format::flatOdf:
        outcome.extension = QStringLiteral("fodt");
        outcome.bytes = convertFlatOdf(input, c);
        break;
      case Format::older:
        throw DocumentError(QStringLiteral("an older format; it converts through LibreOffice"));
      case Format::text:
        throw DocumentError(QStringLiteral("no word-processor document: neither a zip package nor OpenDocument XML"));
    }
  } catch (const DocumentError& e) {
    outcome.error = e.message();
  } catch (const std::bad_alloc&) {
    outcome.error = QStringLiteral("too large to convert in this computer's memory");
  }
  if (!outcome.error.isEmpty()) {
    outcome.bytes.clear();
    return outcome;
  }
  outcome.runs = c.runs;
  outcome.symbolsLeft = c.symbolsLeft;
  outcome.parts = c.parts;
  outcome.warnings = std::move(c.warnings);
  outcome.warningCount = c.warningCount;
  return outcome;
}

std::optional<QString> libreOffice() {
  for (const char* name : {"soffice", "libreoffice"}) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!found.isEmpty()) return found;
  }
  return std::nullopt;
}

DocumentOutcome convertOlderDocument(const QString& path, const QString& font, const QString& to, int seconds) {
  QByteArray bytes;
  if (const QString error = io::readFile(path, bytes); !error.isEmpty()) {
    DocumentOutcome outcome;
    outcome.error = QStringLiteral("cannot read it: %1").arg(error);
    return outcome;
  }
  return convertOlderDocumentBytes(bytes, QFileInfo(path).suffix(), font, to, seconds);
}

DocumentOutcome convertOlderDocumentBytes(const QByteArray& bytes, const QString& extension, const QString& font, const QString& to,
                                          int seconds) {
  DocumentOutcome outcome;
  const QString target = olderTarget(to);
  // LibreOffice reads any file at all, as text where it knows no better:
  // only what starts as a word processor's file goes to it.
  const QByteArray head = bytes.left(4096);
  if (head.isEmpty() || (formatOf(head) != Format::older && formatOf(head) != Format::olderPackage)) {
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
  // A folder and a profile of its own, so that a LibreOffice the user has
  // open is neither used nor disturbed, and two conversions never meet.
  QTemporaryDir dir;
  if (!dir.isValid()) {
    outcome.error = QStringLiteral("cannot make a temporary folder for LibreOffice: %1").arg(dir.errorString());
    return outcome;
  }
  const QString outDir = dir.filePath(QStringLiteral("out"));
  QDir().mkpath(outDir);
  // Under a plain name of its own: LibreOffice reads some names as options,
  // and the input's own may not even be UTF-8.
  const QString suffix = extension.toLower();
  const bool plainSuffix = std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
  const QString source = dir.filePath(QStringLiteral("in.") + (plainSuffix && !suffix.isEmpty() ? suffix : QStringLiteral("doc")));
  QFile copy(source);
  if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.flush()) {
    outcome.error = QStringLiteral("cannot make a copy of it for LibreOffice");
    return outcome;
  }
  QStringList arguments{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                        QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck")};
  // The filter the signature names, where it names one: without it,
  // LibreOffice reads a damaged file as plain text.
  if (head.startsWith("{\\rtf")) arguments << QStringLiteral("--infilter=Rich Text Format");
  else if (head.startsWith("\xD0\xCF\x11\xE0") && suffix != u"wps") arguments << QStringLiteral("--infilter=MS Word 97");
  arguments << QStringLiteral("--convert-to") << target << QStringLiteral("--outdir") << outDir << source;
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(*office, arguments);
  if (!process.waitForStarted(10000)) {
    outcome.error = QStringLiteral("LibreOffice (%1) does not start").arg(*office);
    return outcome;
  }
  if (!process.waitForFinished(seconds * 1000)) {
    process.kill();
    process.waitForFinished(5000);
    outcome.error = QStringLiteral("LibreOffice did not finish within %1 s; save it as .docx in your word processor, then convert that").arg(seconds);
    return outcome;
  }
  QFile made(QDir(outDir).filePath(QStringLiteral("in.") + target));
  if (!made.open(QIODevice::ReadOnly)) {
    outcome.error = QStringLiteral("an older format LibreOffice could not read; save it as .docx in your word processor, then convert that");
    return outcome;
  }
  outcome = convertDocumentBytes(made.readAll(), font);
  if (outcome.error.isEmpty()) outcome.note = QStringLiteral("read through LibreOffice and written as .%1").arg(target);
  return outcome;
}

DocumentOutcome convertDocument(const QString& in, const QString& out, const QString& font) {
  DocumentOutcome outcome;
  const QFileInfo source(in), target(out);
  if (!source.exists()) outcome.error = QStringLiteral("cannot read it: no such file");
  else if (source.isDir()) outcome.error = QStringLiteral("cannot read it: it is a directory");
  else if (!source.isFile()) outcome.error = QStringLiteral("cannot read it: it is not a regular file");
  else if (target.exists() && target.canonicalFilePath() == source.canonicalFilePath())
    outcome.error = QStringLiteral("the output would overwrite the input");
  if (!outcome.error.isEmpty()) return outcome;
  if (documentKind(in) == DocumentKind::olderFormat) {
    outcome = convertOlderDocument(in, font, target.suffix().toLower());
  } else {
    QByteArray bytes;
    if (const QString error = io::readFile(in, bytes); !error.isEmpty()) {
      outcome.error = QStringLiteral("cannot read it: %1").arg(error);
      return outcome;
    }
    outcome = convertDocumentBytes(bytes, font);
  }
  if (!outcome.error.isEmpty()) return outcome;
  // A name without an extension is the caller's own (a scratch file).
  if (!target.suffix().isEmpty() && target.suffix().toLower() != outcome.extension) {
    outcome.error = QStringLiteral("the output must end in .%1, as the converted document is of that kind").arg(outcome.extension);
    return outcome;
  }
  outcome.error = io::writeOutputFile(out, outcome.bytes);
  return outcome;
}

}  // namespace dovetta::documents
