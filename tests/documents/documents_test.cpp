// SPDX-License-Identifier: MIT
// Documents round trip: a small .docx and .odt, built here, with a SPIonic
// run, a Latin run and runs whose SPIonic comes from a style. Afterwards only
// the SPIonic text and its font have changed.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "documents/documents.h"
#include "document_support.h"

namespace dovetta::documents {
namespace {

using namespace docs;

// The assertions need a function returning void. When one fails, the test is marked failed but
// only this helper returns, so the calling test carries on.
void writeZip(const QString& path, const Members& members, bool firstStored = false) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_TRUE(file.write(zipOf(members, firstStored)) > 0);
}

// A file that cannot be opened gives an empty list, which the callers' checks on the number of
// members then report.
Members readZip(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? unzip(file.readAll()) : Members();
}

// The texts of the elements of a name, in order.
QStringList textsOf(const QByteArray& xml, const QString& element) {
  // Elements are matched by prefix and name as written, such as w:t, so the result relies on the
  // prefixes of the fixtures. Text of nested elements is joined in, so a text:p with spans yields
  // its whole text as one entry.
  QStringList out;
  QXmlStreamReader r(xml);
  while (!r.atEnd())
    if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName() == element) out << r.readElementText(QXmlStreamReader::IncludeChildElements);
  return out;
}

// What is left of a part with the SPIonic runs (marked rsidR="0000000n"
// in the fixture) taken out.
QByteArray withoutMarkedRuns(QByteArray xml) {
  // The match is non-greedy so that it ends at the run's own closing tag and spares unmarked runs
  // in between. The dot must match line breaks too, because the first marked run has one inside
  // its properties. The single digit allows for marks 0 to 9.
  static const QRegularExpression run(QStringLiteral("<w:r w:rsidR=\"0000000\\d\">.*?</w:r>"),
                                      QRegularExpression::DotMatchesEverythingOption);
  return QString::fromUtf8(xml).replace(run, QString()).toUtf8();
}

// SPIonic can reach a run here through the paragraph style GreekBody or the character style Greek,
// while everything else inherits Calibri.
const QByteArray kWordStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/></w:rPr></w:rPrDefault></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="GreekBody"><w:name w:val="Greek Body"/><w:basedOn w:val="Normal"/><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/></w:rPr></w:style>
<w:style w:type="character" w:styleId="Greek"><w:name w:val="Greek"/><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/><w:sz w:val="24"/></w:rPr></w:style>
</w:styles>)";

// Six runs carry a mark: the first names the font itself, the second has it from a character
// style, the third from its paragraph style, and the last three split words between runs. The
// unmarked a) overrides GreekBody with Arial and so must stay Latin. In a raw string the \r of
// ga\r is a backslash and an r, not a carriage return.
const QByteArray kWordDocument =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>
<w:p><w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial"/></w:rPr><w:t xml:space="preserve">Latin: a)/ &amp; h)=n </w:t></w:r><w:r w:rsidR="00000001"><w:rPr>
  <w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/><w:b/></w:rPr><w:t>lo/goj</w:t></w:r></w:p>
<w:p><w:r w:rsidR="00000002"><w:rPr><w:rStyle w:val="Greek"/></w:rPr><w:t xml:space="preserve">h)=n a&lt; e&amp; </w:t></w:r><w:r><w:t>plain</w:t></w:r></w:p>
<w:p><w:pPr><w:pStyle w:val="GreekBody"/></w:pPr><w:r w:rsidR="00000003"><w:t>ga\r</w:t></w:r><w:r><w:rPr><w:rFonts w:ascii="Arial"/></w:rPr><w:t>a)</w:t></w:r></w:p>
<w:p><w:r w:rsidR="00000004"><w:rPr><w:rFonts w:ascii="SPIonic"/></w:rPr><w:t>lo</w:t></w:r><w:r w:rsidR="00000005"><w:rPr><w:rFonts w:ascii="SPIonic"/><w:i/></w:rPr><w:t>/goj 0</w:t></w:r><w:r w:rsidR="00000006"><w:rPr><w:rFonts w:ascii="SPIonic"/></w:rPr><w:t>Ih</w:t></w:r></w:p>
</w:body></w:document>)";

// GoogleTest builds a new fixture for each test, so every test has its own temporary directory,
// removed when the fixture goes.
class Documents : public testing::Test {
 protected:
  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
  QTemporaryDir dir;
};

// Compares the converted package with its source at three levels: the other members byte for byte,
// the text of each run, and the markup around the marked runs.
TEST_F(Documents, ADocxChangesOnlyItsSpionicTextAndFont) {
  const Members in = {{"[Content_Types].xml", "<Types/>"},
                      {"word/document.xml", kWordDocument},
                      {"word/styles.xml", kWordStyles}};
  writeZip(path("greek.docx"), in);
  ASSERT_EQ(convertedDocumentPath(path("greek.docx")), path("greek-unicode.docx"));
  const DocumentOutcome o = convertFile(path("greek.docx"), path("greek-unicode.docx"), QStringLiteral("Times New Roman"));
  ASSERT_EQ(o.error, QString());
  // One for each marked run; the three unmarked ones are not counted.
  EXPECT_EQ(o.runs, 6);
  EXPECT_TRUE(o.warnings.empty()) << "a word Word split into runs converts whole";

  const Members out = readZip(path("greek-unicode.docx"));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], in[0]) << "the members keep their order and bytes";
  EXPECT_EQ(out[2], in[2]);
  const QByteArray doc = member(out, "word/document.xml");
  ASSERT_TRUE(wellFormed(doc));
  // Marks move across run borders: "lo" and "/goj 0" become λό and γος with a blank, the accent
  // joining the earlier run, and the 0 becomes the breathing on the capital iota that opens the
  // next run. The entities are read as characters first, so a&lt; gives the single letter U+1FB1
  // and e&amp; gives U+03AD.
  EXPECT_EQ(textsOf(doc, QStringLiteral("w:t")),
            (QStringList{"Latin: a)/ & h)=n ", "\u03BB\u03CC\u03B3\u03BF\u03C2", "\u1F26\u03BD \u1FB1 \u03AD ",
                         "plain", "\u03B3\u1F70\u03C1", "a)",
                         "\u03BB\u03CC", "\u03B3\u03BF\u03C2 ", "\u1F38\u03B7"}));
  // Both sides lose their marked runs, so any change elsewhere, even in white space, shows up as a
  // difference.
  EXPECT_EQ(withoutMarkedRuns(doc), withoutMarkedRuns(kWordDocument)) << "every other byte as it was";
  // A font named on the run is replaced in place, with the line break before it and the bold after
  // it kept.
  EXPECT_TRUE(doc.contains("<w:r w:rsidR=\"00000001\"><w:rPr>\n  <w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/><w:b/>"));
  // The styles part stays as it was, so a run that had SPIonic from a style needs the new font set
  // on itself. It goes after w:rStyle, which the schema wants first.
  EXPECT_TRUE(doc.contains(R"(<w:rStyle w:val="Greek"/><w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman"/></w:rPr>)"));
  // This run had no properties at all, so a w:rPr is created ahead of its text.
  EXPECT_TRUE(doc.contains(R"(<w:r w:rsidR="00000003"><w:rPr><w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman"/></w:rPr><w:t>)"));
}

// Greek_20_Body sets SPIonic for a whole paragraph, so the content can hold Greek text without any
// span. The test expects this part back unchanged.
const QByteArray kOdfStyles =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-styles xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3">
<office:font-face-decls><style:font-face style:name="SPIonic" svg:font-family="SPIonic"/><style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'"/></office:font-face-decls>
<office:styles><style:default-style style:family="paragraph"><style:text-properties style:font-name="Liberation Serif"/></style:default-style>
<style:style style:name="Standard" style:family="paragraph"/>
<style:style style:name="Greek_20_Body" style:family="paragraph" style:parent-style-name="Standard"><style:text-properties style:font-name="SPIonic"/></style:style></office:styles>
</office:document-styles>)";

// Five pieces of SPIonic text: the span lo/goj, then h)=n and ga\r on either side of text:s, then
// lo and /goj in two spans. The line break before the closing tag of the font declarations matters
// to the check on where the new font face goes.
const QByteArray kOdfContent =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3">
<office:font-face-decls>
  <style:font-face style:name="SPIonic" svg:font-family="SPIonic"/>
</office:font-face-decls>
<office:automatic-styles><style:style style:name="T1" style:family="text"><style:text-properties style:font-name="SPIonic" fo:font-weight="bold"/></style:style></office:automatic-styles>
<office:body><office:text>
<text:p text:style-name="Standard">Latin a)/ &amp; <text:span text:style-name="T1">lo/goj</text:span> end</text:p>
<text:p text:style-name="Greek_20_Body">h)=n<text:s/>ga\r</text:p>
<text:p text:style-name="Standard"><text:span text:style-name="T1">lo</text:span><text:span text:style-name="T1">/goj</text:span></text:p>
</office:text></office:body></office:document-content>)";

// The OpenDocument counterpart of the docx test: the new font arrives through an added font face
// and text style in content.xml, and styles.xml is left alone.
TEST_F(Documents, AnOdtChangesOnlyItsSpionicTextAndFont) {
  const Members in = {{"mimetype", "application/vnd.oasis.opendocument.text"},
                      {"content.xml", kOdfContent},
                      {"styles.xml", kOdfStyles},
                      {"META-INF/manifest.xml", "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"/>"}};
  // Stores the mimetype uncompressed, which the check at the end of the test expects to find
  // preserved.
  writeZip(path("greek.odt"), in, true);
  const DocumentOutcome o = convertFile(path("greek.odt"), path("greek-unicode.odt"), QStringLiteral("Gentium Plus"));
  ASSERT_EQ(o.error, QString());
  EXPECT_EQ(o.runs, 5);
  EXPECT_TRUE(o.warnings.empty()) << "a word split across spans converts whole";

  const Members out = readZip(path("greek-unicode.odt"));
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], in[0]) << "mimetype first, unchanged";
  EXPECT_EQ(member(out, "styles.xml"), kOdfStyles);
  const QByteArray content = member(out, "content.xml");
  ASSERT_TRUE(wellFormed(content));
  // The text:s element stands for a blank but contains no text, so the words on either side of it
  // appear joined in the second entry.
  EXPECT_EQ(textsOf(content, QStringLiteral("text:p")),
            (QStringList{"Latin a)/ & \u03BB\u03CC\u03B3\u03BF\u03C2 end", "\u1F26\u03BD\u03B3\u1F70\u03C1",
                         "\u03BB\u03CC\u03B3\u03BF\u03C2"}));
  // The new span sits inside the old one, so T1 still supplies the bold weight while the inner
  // style supplies the font.
  EXPECT_TRUE(content.contains(R"(<text:span text:style-name="T1"><text:span text:style-name="Dovetta_20_Unicode">)"));
  // The new face is added right before the closing tag, after the line break already there. A
  // family name with a blank is quoted, and the quotes appear as &apos; within the attribute.
  EXPECT_TRUE(content.contains("\n<style:font-face style:name=\"Gentium Plus\" svg:font-family=\"&apos;Gentium Plus&apos;\"/></office:font-face-decls>"));
  EXPECT_TRUE(content.contains(R"(<style:style style:name="Dovetta_20_Unicode" style:family="text">)"));
  EXPECT_TRUE(content.contains("Latin a)/ &amp; <text:span")) << "the Latin text as it was";
  // The stored mimetype, as ODF asks, is still stored.
  QuaZip zip(path("greek-unicode.odt"));
  ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
  zip.goToFirstFile();
  QuaZipFileInfo64 info;
  zip.getCurrentFileInfo(&info);
  // Method 0 is a stored entry; a deflated one would report 8.
  EXPECT_EQ(info.method, 0);
}

// Four ways to fail: a zip signature with no archive behind it, an encrypted package, a sound
// archive whose XML breaks off, and a file that does not exist.
TEST_F(Documents, ADamagedOrProtectedFileGivesAnErrorAndNoOutput) {
  QFile junk(path("junk.docx"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("PK\x03\x04 this is no archive at all");
  junk.close();
  // The encryption-data element in the manifest is what marks this package as protected; its
  // content is also no XML.
  writeZip(path("locked.odt"), {{"mimetype", "application/vnd.oasis.opendocument.text"},
                                {"content.xml", "\x12\x99 encrypted"},
                                {"META-INF/manifest.xml", "<manifest:file-entry><manifest:encryption-data/></manifest:file-entry>"}});
  writeZip(path("broken.docx"), {{"word/document.xml", "<w:document><w:body><w:p>"}});
  // All four cases share one output path, so the existence check after each conversion also relies
  // on the earlier ones having left nothing behind.
  for (const char* name : {"junk.docx", "locked.odt", "broken.docx", "missing.docx"}) {
    const QString out = path("out.docx");
    const DocumentOutcome o = convertFile(path(name), out, QStringLiteral("Times New Roman"));
    EXPECT_FALSE(o.error.isEmpty()) << name;
    EXPECT_FALSE(QFile::exists(out)) << name;
  }
  EXPECT_TRUE(convertFile(path("locked.odt"), path("x.odt"), {}).error.startsWith(u"password-protected"));
}

// The names of a package's members as they are stored, and whether each
// carries the zip's "name is UTF-8" flag.
std::vector<std::pair<QByteArray, bool>> memberNames(const QByteArray& zip) {
  std::vector<std::pair<QByteArray, bool>> names;
  QBuffer buffer;
  buffer.setData(zip);
  QuaZip z(&buffer);
  // ISO-8859-1 maps every byte to one character and back, so toLatin1 below returns exactly the
  // stored bytes of an unflagged name.
  z.setFileNameCodec("ISO-8859-1");  // names without the flag, byte for byte
  if (!z.open(QuaZip::mdUnzip)) return names;
  for (bool more = z.goToFirstFile(); more; more = z.goToNextFile()) {
    QuaZipFileInfo64 info;
    z.getCurrentFileInfo(&info);
    // Bit 11 of the entry's general flags says that the name is UTF-8. Such a name has been
    // decoded as UTF-8, so it is encoded the same way to regain its bytes.
    const bool utf8 = info.flags & 0x800;
    names.push_back({utf8 ? info.name.toUtf8() : info.name.toLatin1(), utf8});
  }
  return names;
}

// A name stored in UTF-8 with the flag, as Word writes one, keeps the flag;
// one stored in a code page without it keeps its bytes. Other readers
// (Python's zipfile, .NET) decode each name by that flag.
TEST_F(Documents, MemberNamesKeepTheirBytesAndTheirFlag) {
  // The X placeholders are as long as the bytes that replace them: XX for the two bytes of ä in
  // UTF-8, X for the single byte E9. Equal lengths keep every offset in the archive valid.
  QByteArray zip = zipOf({{"[Content_Types].xml", "<Types/>"},
                          {"word/document.xml", kWordDocument},
                          {"word/media/flaggedXX.png", "png"},
                          {"word/media/plainX.png", "png"}});
  // Patched in place: the name in the local header (30 bytes in) and in
  // the directory (46 bytes in), and the flag of each.
  const auto patch = [&](const QByteArray& from, const QByteArray& to, bool utf8) {
    qsizetype at = 0;
    // Local headers precede the directory, so the first hit is the local name, 30 bytes after its
    // header's start, and the second the directory's, 46 bytes in. Once replaced, the first no
    // longer matches, and the search moves on.
    for (const int header : {30, 46}) {
      at = zip.indexOf(from, at);
      ASSERT_GE(at, 0);
      zip.replace(at, to.size(), to);
      // The flags are two little-endian bytes, at offset 6 in a local header and 8 in a directory
      // entry, so the high byte is at 7 or 9. A local name found at 1000 has its byte at 1000 - 30
      // + 7 = 977. Setting 0x08 there sets 0x800 in the whole value.
      const qsizetype flagsHigh = at - header + (header == 30 ? 7 : 9);
      if (utf8) zip[flagsHigh] = static_cast<char>(zip[flagsHigh] | 0x08);
    }
  };
  patch("word/media/flaggedXX", "word/media/flagged\xC3\xA4", true);
  patch("word/media/plainX", "word/media/plain\xE9", false);
  const auto before = memberNames(zip);
  // These two checks prove that the patching took effect; without them a wrong offset could let
  // the final comparison pass on ordinary names.
  ASSERT_EQ(before[2], (std::pair<QByteArray, bool>{"word/media/flagged\xC3\xA4.png", true}));
  ASSERT_EQ(before[3], (std::pair<QByteArray, bool>{"word/media/plain\xE9.png", false}));

  const DocumentOutcome o = convertDocumentBytes(zip, QStringLiteral("Times New Roman"));
  ASSERT_EQ(o.error, QString());
  // At least one converted run shows that the package was really changed and not merely handed
  // back.
  ASSERT_GT(o.runs, 0);
  EXPECT_EQ(memberNames(o.bytes), before);
}

// These functions work on the name alone, so none of the files need exist. Case is ignored, and
// doc and rtf share the kind that convertFile sends through LibreOffice.
TEST(DocumentKind, ByExtension) {
  EXPECT_EQ(documentKind(QStringLiteral("a.DOCX")), DocumentKind::docx);
  EXPECT_EQ(documentKind(QStringLiteral("a.odt")), DocumentKind::odt);
  EXPECT_EQ(documentKind(QStringLiteral("a.doc")), DocumentKind::olderFormat);
  EXPECT_EQ(documentKind(QStringLiteral("a.rtf")), DocumentKind::olderFormat);
  EXPECT_EQ(documentKind(QStringLiteral("notes.txt")), DocumentKind::text);
  EXPECT_EQ(convertedDocumentPath(QStringLiteral("essay.docx")), QStringLiteral("essay-unicode.docx"));
  // The suffix goes in before the last dot only, so my.essay.odt keeps its inner dot, and the
  // folder stays in front.
  EXPECT_EQ(convertedDocumentPath(QStringLiteral("/tmp/my.essay.odt")), QStringLiteral("/tmp/my.essay-unicode.odt"));
}

}  // namespace
}  // namespace dovetta::documents
