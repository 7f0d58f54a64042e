// SPDX-License-Identifier: MIT
#pragma once
// Building small packages in memory for the document tests, and reading
// what a converted one shows.
#include <utility>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include "convert/spionic.h"
#include "documents/documents.h"

namespace dovetta::documents::docs {

using Members = std::vector<std::pair<QString, QByteArray>>;

// Entries go in exactly as the vector orders them, so the caller decides which comes first. With
// firstStored the first entry is left uncompressed and the rest are deflated, as an ODF package
// wants for its mimetype.
inline QByteArray zipOf(const Members& members, bool firstStored = false) {
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  {
    // The inner scope ends the archive's life before the buffer is read. The zip directory is
    // written only on close, so bytes taken earlier would not form a readable archive.
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    bool first = true;
    for (const auto& [name, data] : members) {
      QuaZipFile f(&zip);
      const bool stored = firstStored && first;
      // Method 0 means stored and Z_DEFLATED compressed; the flag applies to the first pass of the
      // loop alone.
      f.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, stored ? 0 : Z_DEFLATED);
      f.write(data);
      f.close();
      first = false;
    }
    zip.close();
  }
  return buffer.data();
}

// The inverse of zipOf, keeping the archive's order. Bytes that do not open as a zip give an empty
// list, which looks the same as an archive without entries, so callers check the size or a member.
inline Members unzip(const QByteArray& bytes) {
  Members out;
  QBuffer buffer;
  // The data has to be set while the buffer is still closed, since QBuffer refuses setData once
  // open; QuaZip then opens the device itself.
  buffer.setData(bytes);
  QuaZip zip(&buffer);
  if (!zip.open(QuaZip::mdUnzip)) return out;
  for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
    QuaZipFile f(&zip);
    f.open(QIODevice::ReadOnly);
    out.push_back({zip.getCurrentFileName(), f.readAll()});
  }
  return out;
}

// Names match exactly, including case and folder, and the first match wins. An absent member and
// an empty one both come back as an empty array.
inline QByteArray member(const Members& members, const QString& name) {
  for (const auto& [n, data] : members)
    if (n == name) return data;
  return {};
}

// The reader also reports its end after an error, so the loop stops on bad input and hasError
// tells the two cases apart. Empty input and undeclared namespace prefixes count as errors too.
inline bool wellFormed(const QByteArray& xml) {
  QXmlStreamReader r(xml);
  while (!r.atEnd()) r.readNext();
  return !r.hasError();
}

// Text mode's conversion, the expectation of every document test.
inline QString greek(const QString& spionic) { return QString::fromStdString(convert::fromSpionic(spionic.toStdU32String()).text); }

inline const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The body is inserted as it stands, so it must already be escaped markup; the prefixes w, r and m
// are declared for it. A different root changes both the opening and closing tag, while the w:body
// inside remains.
inline QByteArray wordDocument(const QByteArray& body, const QByteArray& root = "w:document") {
  return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         "\n<" + root + R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"><w:body>)" +
         body + "</w:body></" + root + ">";
}

// GreekBody and Greek let a run be in SPIonic without naming the font itself, through its
// paragraph or its character style. Further style elements are added before the closing tag, and
// text without any style falls back to Calibri.
inline QByteArray wordStyles(const QByteArray& styles = {}) {
  return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/></w:rPr></w:rPrDefault></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="GreekBody"><w:basedOn w:val="Normal"/><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/></w:rPr></w:style>
<w:style w:type="character" w:styleId="Greek"><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/></w:rPr></w:style>)" +
         styles + "</w:styles>";
}

// A package as Word writes one: content types, relationships, the main part
// and its styles, and further parts with the relationship type they have.
struct Related {
  // The name is the full path inside the package, from which wordPackage derives the relationship
  // target.
  QString name, type;  // type as the last word of the relationship type, such as "footnotes"
  QByteArray content;
};
// Relationship targets hold only the last part of each name and are resolved against the main
// part's folder, so related parts belong in that same folder: word/footnotes.xml becomes the
// target footnotes.xml. The styles part is added here and need not be passed.
inline QByteArray wordPackage(const QByteArray& document, const std::vector<Related>& related = {},
                              const char* mainType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
                              const QString& mainName = QStringLiteral("word/document.xml")) {
  QByteArray types = R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/)" +
                     mainName.toUtf8() + R"(" ContentType=")" + mainType + R"("/></Types>)";
  QByteArray rels = R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  const QByteArray relType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  std::vector<Related> all = related;
  // Put in front, the styles take rId1, and the caller's first related part gets rId2.
  all.insert(all.begin(), {QStringLiteral("word/styles.xml"), QStringLiteral("styles"), wordStyles()});
  int id = 1;
  for (const Related& r : all)
    rels += R"(<Relationship Id="rId)" + QByteArray::number(id++) + R"(" Type=")" + relType + r.type.toUtf8() + R"(" Target=")" +
            r.name.mid(r.name.lastIndexOf(u'/') + 1).toUtf8() + R"("/>)";
  rels += "</Relationships>";
  // A part's relationships live in a _rels folder beside it: word/document.xml gives
  // word/_rels/document.xml.rels. For a name without a slash lastIndexOf returns -1, so the folder
  // is empty and the whole name is used.
  Members m = {{QStringLiteral("[Content_Types].xml"), types},
               {QStringLiteral("_rels/.rels"),
                R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target=")" +
                    mainName.toUtf8() + R"("/></Relationships>)"},
               {mainName, document},
               {mainName.left(mainName.lastIndexOf(u'/') + 1) + QStringLiteral("_rels/") + mainName.mid(mainName.lastIndexOf(u'/') + 1) + QStringLiteral(".rels"), rels}};
  for (const Related& r : all) m.push_back({r.name, r.content});
  return zipOf(m);
}

inline const char* kOdfNamespaces =
    R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")";

// content.xml with a SPIonic text style T1 and a Latin one L1.
inline QByteArray odfContent(const QByteArray& body) {
  // The namespace string is wrapped in a QByteArray because two plain character pointers cannot be
  // joined with +.
  return R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content )" + QByteArray(kOdfNamespaces) +
         R"( office:version="1.3"><office:font-face-decls><style:font-face style:name="SPIonic" svg:font-family="SPIonic"/></office:font-face-decls><office:automatic-styles><style:style style:name="T1" style:family="text"><style:text-properties style:font-name="SPIonic"/></style:style><style:style style:name="L1" style:family="text"><style:text-properties fo:font-family="Arial"/></style:style></office:automatic-styles><office:body><office:text>)" +
         body + "</office:text></office:body></office:document-content>";
}

// The mimetype has to stay the first member, as zipOf is told to store the first one uncompressed.
// Empty styles leave styles.xml out altogether.
inline QByteArray odfPackage(const QByteArray& content, const QByteArray& styles = {},
                             const QByteArray& mimetype = "application/vnd.oasis.opendocument.text") {
  Members m = {{QStringLiteral("mimetype"), mimetype}, {QStringLiteral("content.xml"), content}};
  if (!styles.isEmpty()) m.push_back({QStringLiteral("styles.xml"), styles});
  m.push_back({QStringLiteral("META-INF/manifest.xml"),
               R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"/>)"});
  return zipOf(m, true);
}

// What a reader sees in each paragraph of a WordprocessingML part: the text
// of w:t (blanks at its ends only with xml:space="preserve", as Word reads
// it), line breaks and tabs as themselves, a reference or symbol left as
// "[fn]" or "[sym]", and text of a run in Arial as "[latin:…]".
inline QStringList wordParagraphs(const QByteArray& xml) {
  QStringList out;
  QXmlStreamReader r(xml);
  QString font;
  // Holds indexes into the result, innermost last. With a text box in paragraph 0, its own
  // paragraph becomes 1 and the stack is {0, 1}; text goes to 1 until that closes, then to 0
  // again.
  std::vector<qsizetype> open;  // the paragraphs open, a text box's inside another's
  while (!r.atEnd()) {
    r.readNext();
    // The namespace is compared as well, so a p element from another vocabulary, such as
    // DrawingML, opens no paragraph.
    if (r.name() == u"p" && r.namespaceUri() == QLatin1String(kW)) {
      if (r.isStartElement()) {
        open.push_back(out.size());
        out << QString();
      } else if (r.isEndElement()) {
        open.pop_back();
      }
    }
    if (!r.isStartElement() || open.empty()) continue;
    // Looked up anew on each pass, since adding a paragraph may move the list's elements.
    QString& paragraph = out[open.back()];
    const QStringView name = r.name();
    // Each run starts without a font, so neither the previous run's Arial nor that of a paragraph
    // mark carries over. Only a font named on the run itself is seen, not one from a style. The
    // old formatting in change records is skipped because its rFonts would otherwise replace the
    // current one.
    if (name == u"r") font.clear();
    else if (name == u"rFonts") font = r.attributes().value(QLatin1String(kW), QStringLiteral("ascii")).toString();
    else if (name == u"rPrChange" || name == u"pPrChange") r.skipCurrentElement();
    else if (name == u"br") paragraph += u'\n';
    else if (name == u"tab") paragraph += u'\t';
    else if (name == u"footnoteReference") paragraph += QStringLiteral("[fn]");
    else if (name == u"sym") paragraph += QStringLiteral("[sym]");
    else if (name == u"t" || name == u"delText") {
      const bool preserve = r.attributes().value(QStringLiteral("xml:space")) == u"preserve";
      // Child elements are included because the default behaviour treats them as an error and
      // would end the reading early.
      QString t = r.readElementText(QXmlStreamReader::IncludeChildElements);
      if (!preserve) {  // XML's blanks only: a no-break space stays
        auto blank = [](QChar ch) { return ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r'; };
        while (!t.isEmpty() && blank(t.front())) t.remove(0, 1);
        while (!t.isEmpty() && blank(t.back())) t.chop(1);
      }
      paragraph += font == u"Arial" ? QStringLiteral("[latin:%1]").arg(t) : t;
    }
  }
  return out;
}

// A document file converted into another, as the console tool goes about
// it: read, converted by its content (an older format through LibreOffice,
// into the kind `out` names), and written only where that succeeded.
inline DocumentOutcome convertFile(const QString& in, const QString& out, const QString& font) {
  DocumentOutcome o;
  // The route depends on the input's name. Only the older formats need the target kind, taken from
  // the output's suffix in lower case, so OUT.DOCX asks for docx.
  if (documentKind(in) == DocumentKind::olderFormat) {
    o = convertOlderDocument(in, font, QFileInfo(out).suffix().toLower());
  } else {
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly)) {
      o.error = QStringLiteral("cannot read it: %1").arg(file.errorString());
      return o;
    }
    o = convertDocumentBytes(file.readAll(), font);
  }
  // Returning before the output is opened matters, as opening it for writing would create the file
  // or empty an existing one.
  if (!o.error.isEmpty()) return o;
  QFile file(out);
  // A short or failed write is also an error, because the count written must equal the size of the
  // converted bytes.
  if (!file.open(QIODevice::WriteOnly) || file.write(o.bytes) != o.bytes.size()) o.error = QStringLiteral("cannot write %1").arg(out);
  return o;
}

}  // namespace dovetta::documents::docs
