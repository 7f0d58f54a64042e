// SPDX-License-Identifier: MIT
#include "documents/formats.h"

#include <array>

#include "documents/html.h"
#include "documents/odf.h"
#include "documents/wordprocessingml.h"

namespace dovetta::documents {
namespace {

// ---- Signatures -------------------------------------------------------------

// A zip package names its kind in a first, stored member "mimetype" when it
// is OpenDocument (or StarOffice's forerunner); a Word package has none.
bool isSxw(const QByteArray& head) { return Archive::isZip(head) && head.contains("mimetypeapplication/vnd.sun.xml.writer"); }
bool isOdfPackage(const QByteArray& head) { return Archive::isZip(head) && head.contains("mimetype") && !isSxw(head); }
bool isWordPackage(const QByteArray& head) { return Archive::isZip(head) && !head.contains("mimetype"); }
bool isOle2(const QByteArray& head) { return head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"); }
bool isRtf(const QByteArray& head) { return head.startsWith("{\\rtf"); }
bool isWordPerfect(const QByteArray& head) { return head.startsWith("\xFFWPC"); }

// ---- Readers ----------------------------------------------------------------

// A package is OpenDocument by its members, whatever its first bytes said:
// a mimetype, and none of the content types a Word package has.
bool isOdfArchive(const Archive& archive) {
  return archive.find(QStringLiteral("mimetype")) && !archive.find(QStringLiteral("[Content_Types].xml"));
}

QString packageKind(const Archive& archive, const DocumentLimits& limits) {
  return isOdfArchive(archive) ? odfPackageKind(archive, limits) : wordPackageKind(archive, limits);
}

QString zipPackageKind(const QByteArray& bytes, const DocumentLimits& limits) { return packageKind(Archive::read(bytes), limits); }

QByteArray convertZipPackage(const QByteArray& bytes, Conversion& c, const DocumentLimits& limits, QString& extension) {
  Archive archive = Archive::read(bytes);
  extension = packageKind(archive, limits);
  if (extension == u"sxw") throw DocumentError(QStringLiteral("an older format; it converts through LibreOffice"));
  if (isOdfArchive(archive)) convertOdfPackage(archive, c, limits);
  else convertWordPackage(archive, c, limits);
  return c.parts.isEmpty() ? bytes : archive.write();
}

QString flatOdfKind(const QByteArray&, const DocumentLimits&) { return QStringLiteral("fodt"); }

QByteArray convertFlatOdfText(const QByteArray& bytes, Conversion& c, const DocumentLimits&, QString& extension) {
  extension = QStringLiteral("fodt");
  return convertFlatOdf(bytes, c);
}

// The page keeps its own extension (.htm stays .htm): the callers name the
// output after the input where the kind gives none.
QString htmlKind(const QByteArray&, const DocumentLimits&) { return {}; }

// A page keeps its own extension (.htm stays .htm): the kind says "html",
// and any of its names fits an output.
QByteArray convertHtmlPage(const QByteArray& bytes, Conversion& c, const DocumentLimits& limits, QString& extension) {
  extension = QStringLiteral("html");
  return convertHtml(bytes, c, limits);
}

// In the order their signatures are tried.
constexpr std::array kFormats{
    Format{"Word document", DocumentKind::docx, "docx docm dotx dotm", isWordPackage, convertZipPackage, zipPackageKind, {}},
    Format{"OpenDocument text", DocumentKind::odt, "odt ott", isOdfPackage, convertZipPackage, zipPackageKind, {}},
    Format{"flat OpenDocument text", DocumentKind::odt, "fodt", isFlatOdfText, convertFlatOdfText, flatOdfKind, {}},
    Format{"HTML page", DocumentKind::html, "html htm xhtml", isHtml, convertHtmlPage, htmlKind, {}},
    Format{"StarOffice Writer document", DocumentKind::olderFormat, "sxw", isSxw, nullptr, nullptr, {}},
    Format{"Word 97-2003 document", DocumentKind::olderFormat, "doc dot", isOle2, nullptr, nullptr, "MS Word 97"},
    Format{"Works document", DocumentKind::olderFormat, "wps", isOle2, nullptr, nullptr, {}},
    Format{"Rich Text Format", DocumentKind::olderFormat, "rtf", isRtf, nullptr, nullptr, "Rich Text Format"},
    Format{"WordPerfect document", DocumentKind::olderFormat, "wpd", isWordPerfect, nullptr, nullptr, {}},
};

bool goesBy(const Format& f, QStringView extension) {
  if (extension.isEmpty()) return false;
  for (std::string_view rest = f.extensions; !rest.empty();) {
    const std::size_t blank = rest.find(' ');
    const std::string_view one = rest.substr(0, blank);
    if (extension.compare(QLatin1String(one.data(), static_cast<qsizetype>(one.size())), Qt::CaseInsensitive) == 0) return true;
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  }
  return false;
}

}  // namespace

std::span<const Format> formats() { return kFormats; }

const Format* formatOf(const QByteArray& head, QStringView extension) {
  const Format* first = nullptr;
  for (const Format& f : kFormats) {
    if (!f.startsAs(head)) continue;
    if (goesBy(f, extension)) return &f;
    if (!first) first = &f;
  }
  return first;
}

const Format* formatNamed(QStringView extension) {
  for (const Format& f : kFormats)
    if (goesBy(f, extension)) return &f;
  return nullptr;
}

}  // namespace dovetta::documents
