// SPDX-License-Identifier: MIT
// One small hand-written document for each rule of reading Word's and
// LibreOffice's files, in tables: a failure names the rule that broke.
// Expectations of Greek come from text mode's conversion of the same keys.
#include <gtest/gtest.h>

#include <thread>

#include <QTemporaryDir>

#include "documents/documents.h"
#include "document_support.h"

namespace dovetta::documents {
namespace {

using namespace docs;

const QString kFont = QStringLiteral("Gentium");

QByteArray spionic(const QByteArray& text, const QByteArray& t = "<w:t>") {
  return R"(<w:r><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/></w:rPr>)" + t + text + "</w:t></w:r>";
}
QByteArray latin(const QByteArray& text) {
  return R"(<w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial"/></w:rPr><w:t xml:space="preserve">)" + text + "</w:t></w:r>";
}

struct WordCase {
  const char* rule;
  QByteArray body;
  QStringList reads;              // each paragraph, as a reader sees it
  std::vector<QByteArray> holds;  // pieces of the converted document.xml
  int runs;
  int symbolsLeft = 0;
};

TEST(WordRules, EachRuleOnASmallDocument) {
  const WordCase cases[] = {
      {"a blank a mark leaves at a run's start is kept",
       "<w:p>" + spionic("xh=") + spionic("| h)") + spionic("=n") + "</w:p>",
       {greek(QStringLiteral("xh=| h)=n"))}, {R"(<w:t xml:space="preserve"> )"}, 3},
      {"marks stay on their side of a line break",
       R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="SPIonic"/></w:rPr><w:t>qea/</w:t><w:br/><w:t>)Axilh=oj</w:t></w:r></w:p>)",
       {greek(QStringLiteral("qea/\n)Axilh=oj"))}, {}, 1},
      {"marks stay on their side of a tab",
       "<w:p>" + spionic("pa/lin") + R"(<w:r><w:rPr><w:rStyle w:val="Greek"/></w:rPr><w:tab/><w:t>(Omhroj</w:t></w:r></w:p>)",
       {greek(QStringLiteral("pa/lin\t(Omhroj"))}, {}, 2},
      {"a footnote reference is no letter to carry marks",
       "<w:p>" + spionic("lo/goj") +
           R"(<w:r><w:rPr><w:rStyle w:val="Greek"/></w:rPr><w:footnoteReference w:id="1"/></w:r>)" + spionic(")=") + "</w:p>",
       {greek(QStringLiteral("lo/goj")) + QStringLiteral("[fn]") + greek(QStringLiteral(")="))}, {}, 2},
      {"a run in another font is a boundary",
       "<w:p>" + spionic("lo/goj") + latin(" ") + spionic(")=") + "</w:p>",
       {greek(QStringLiteral("lo/goj")) + QStringLiteral("[latin: ]") + greek(QStringLiteral(")="))}, {}, 2},
      {"the old font of a tracked change decides nothing",
       R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial"/><w:rPrChange w:id="1" w:author="a"><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/></w:rPr></w:rPrChange></w:rPr><w:t>Liddell and Scott</w:t></w:r></w:p>)",
       {QStringLiteral("[latin:Liddell and Scott]")}, {}, 0},
      {"the old paragraph style of a tracked change decides nothing",
       R"(<w:p><w:pPr><w:pPrChange w:id="2" w:author="a"><w:pPr><w:pStyle w:val="GreekBody"/></w:pPr></w:pPrChange></w:pPr><w:r><w:t>Latin text</w:t></w:r></w:p>)",
       {QStringLiteral("Latin text")}, {}, 0},
      {"deleted text of a SPIonic run converts too",
       R"(<w:p><w:del w:id="3" w:author="a"><w:r><w:rPr><w:rFonts w:ascii="SPIonic"/></w:rPr><w:delText>lo/goj</w:delText></w:r></w:del>)" + spionic("kai\\") + "</w:p>",
       {greek(QStringLiteral("lo/goj")) + greek(QStringLiteral("kai\\"))}, {}, 2},
      {"a SPIonic w:sym becomes text in the new font",
       R"(<w:p><w:r><w:sym w:font="SPIonic" w:char="F06C"/><w:sym w:font="spionic" w:char="006F"/><w:sym w:font="SPIonic" w:char="F02F"/></w:r></w:p>)",
       {greek(QStringLiteral("lo/"))}, {R"(<w:rFonts w:ascii="Gentium" w:hAnsi="Gentium"/>)"}, 1},
      {"a SPIonic w:sym in a Latin run gets a run of its own",
       R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial"/></w:rPr><w:t xml:space="preserve">see </w:t><w:sym w:font="SPIonic" w:char="F061"/></w:r></w:p>)",
       {QStringLiteral("[latin:see ]") + greek(QStringLiteral("a"))}, {}, 1},
      {"a symbol of another font is left, and counted",
       "<w:p>" + latin("x") + R"(<w:r><w:sym w:font="Wingdings" w:char="F04A"/></w:r></w:p>)",
       {QStringLiteral("[latin:x][sym]")}, {R"(<w:sym w:font="Wingdings" w:char="F04A"/>)"}, 0, 1},
      {"private-use codes in SPIonic text are the codes they stand for",
       "<w:p>" + spionic("\xEF\x81\xAC\xEF\x81\xAF\xEF\x80\xAF\xEF\x81\xA7\xEF\x81\xAF\xEF\x81\xAA") + "</w:p>",
       {greek(QStringLiteral("lo/goj"))}, {}, 1},
      {"a run of blanks alone, converting to itself, keeps its font",
       "<w:p>" + spionic(" ", R"(<w:t xml:space="preserve">)") + latin("x") + "</w:p>",
       {QStringLiteral(" [latin:x]")}, {R"(<w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/></w:rPr><w:t xml:space="preserve"> </w:t>)"}, 0},
      {"a self-closing rPr gets its rFonts inside",
       R"(<w:p><w:pPr><w:pStyle w:val="GreekBody"/></w:pPr><w:r><w:rPr/><w:t>lo/goj</w:t></w:r></w:p>)",
       {greek(QStringLiteral("lo/goj"))}, {R"(<w:r><w:rPr><w:rFonts w:ascii="Gentium" w:hAnsi="Gentium"/></w:rPr><w:t>)"}, 1},
      {"rFonts goes after rStyle and before the rest",
       R"(<w:p><w:pPr><w:pStyle w:val="GreekBody"/></w:pPr><w:r><w:rPr><w:rStyle w:val="Greek"/><w:b/></w:rPr><w:t>lo/goj</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>kai\</w:t></w:r></w:p>)",
       {greek(QStringLiteral("lo/gojkai\\"))},
       {R"(<w:rStyle w:val="Greek"/><w:rFonts w:ascii="Gentium" w:hAnsi="Gentium"/><w:b/>)",
        R"(<w:rPr><w:rFonts w:ascii="Gentium" w:hAnsi="Gentium"/><w:i/>)"}, 2},
      {"a theme font the run named gives way to the new font",
       R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic" w:cs="SPIonic" w:hint="default"/></w:rPr><w:t>lo/goj</w:t></w:r></w:p>)",
       {greek(QStringLiteral("lo/goj"))}, {R"(<w:rFonts w:ascii="Gentium" w:hAnsi="Gentium" w:cs="Gentium" w:hint="default"/>)"}, 1},
      {"an end tag with a blank before its > is kept",
       R"(<w:p><w:r ><w:rPr><w:rFonts w:ascii="SPIonic" /></w:rPr ><w:t >lo/goj</w:t ></w:r ></w:p >)",
       {greek(QStringLiteral("lo/goj"))}, {"</w:t >"}, 1},
      {"comments and processing instructions inside w:t stay",
       R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="SPIonic"/></w:rPr><w:t>lo<!-- a note -->/go<?mark here?>j</w:t></w:r></w:p>)",
       {greek(QStringLiteral("lo/goj"))}, {"<!-- a note -->", "<?mark here?>"}, 1},
      {"a text box is a paragraph of its own",
       "<w:p>" + spionic("lo/") + R"(<w:r><w:rPr><w:rFonts w:ascii="SPIonic"/></w:rPr><w:drawing><w:txbxContent><w:p>)" +
           spionic(")=") + R"(</w:p></w:txbxContent></w:drawing></w:r>)" + spionic(")=") + "</w:p>",
       {greek(QStringLiteral("lo/")) + greek(QStringLiteral(")=")), greek(QStringLiteral(")="))}, {}, 3},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.rule);
    const DocumentOutcome o = convertDocumentBytes(wordPackage(wordDocument(c.body)), kFont);
    ASSERT_EQ(o.error, QString());
    const QByteArray doc = member(unzip(o.bytes), QStringLiteral("word/document.xml"));
    ASSERT_TRUE(wellFormed(doc)) << doc.toStdString();
    EXPECT_EQ(wordParagraphs(doc), c.reads) << doc.toStdString();
    for (const QByteArray& piece : c.holds) EXPECT_TRUE(doc.contains(piece)) << piece.toStdString() << "\n" << doc.toStdString();
    EXPECT_EQ(o.runs, c.runs);
    EXPECT_EQ(o.symbolsLeft, c.symbolsLeft);
  }
}

QByteArray span(const QByteArray& style, const QByteArray& text) {
  return R"(<text:span text:style-name=")" + style + R"(">)" + text + "</text:span>";
}

// The paragraphs of an ODF part as they read: text, notes as [fn],
// breaks and tabs as themselves.
QStringList odfParagraphs(const QByteArray& xml) {
  QXmlStreamReader r(xml);
  QStringList out;
  int depth = 0;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == u"p" && depth++ == 0) out << QString();
    else if (r.isEndElement() && r.name() == u"p") --depth;
    else if (r.isStartElement() && r.name() == u"note") {
      out.back() += QStringLiteral("[fn]");
      r.skipCurrentElement();
    } else if (r.isStartElement() && r.name() == u"tab") out.back() += u'\t';
    else if (r.isStartElement() && r.name() == u"line-break") out.back() += u'\n';
    else if (r.isCharacters() && depth > 0) out.back() += r.text();
  }
  return out;
}

struct OdfCase {
  const char* rule;
  QByteArray body;
  QStringList reads;
  std::vector<QByteArray> holds;
};

TEST(OdfRules, EachRuleOnASmallDocument) {
  const QByteArray note = R"(<text:note text:id="ftn1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p text:style-name="Footnote">fn: Liddell</text:p></text:note-body></text:note>)";
  const OdfCase cases[] = {
      {"marks stay on their side of a tab", "<text:p>" + span("T1", "pa/lin<text:tab/>(Omhroj") + "</text:p>",
       {greek(QStringLiteral("pa/lin\t(Omhroj"))}, {}},
      {"marks stay on their side of a line break", "<text:p>" + span("T1", "qea/<text:line-break/>)Axilh=oj") + "</text:p>",
       {greek(QStringLiteral("qea/\n)Axilh=oj"))}, {}},
      {"a Latin space between SPIonic spans is a boundary",
       "<text:p>" + span("T1", "pa/lin") + span("L1", " ") + span("T1", "(Omhroj") + "</text:p>",
       {greek(QStringLiteral("pa/lin")) + u' ' + greek(QStringLiteral("(Omhroj"))}, {}},
      {"a footnote inside a SPIonic span is neither letters nor Greek",
       "<text:p>" + span("T1", "lo/goj" + note + ")=") + "</text:p>",
       {greek(QStringLiteral("lo/goj")) + QStringLiteral("[fn]") + greek(QStringLiteral(")="))},
       {"<text:note-citation>1</text:note-citation>", ">fn: Liddell</text:p>"}},
      {"spaces given as text:s are boundaries", "<text:p>" + span("T1", "pa/lin<text:s/>(Omhroj") + "</text:p>",
       {greek(QStringLiteral("pa/lin")) + greek(QStringLiteral("(Omhroj"))}, {"<text:s/>"}},
  };
  for (const OdfCase& c : cases) {
    SCOPED_TRACE(c.rule);
    const DocumentOutcome o = convertDocumentBytes(odfPackage(odfContent(c.body)), kFont);
    ASSERT_EQ(o.error, QString());
    const QByteArray content = member(unzip(o.bytes), QStringLiteral("content.xml"));
    ASSERT_TRUE(wellFormed(content)) << content.toStdString();
    EXPECT_EQ(odfParagraphs(content), c.reads) << content.toStdString();
    for (const QByteArray& piece : c.holds) EXPECT_TRUE(content.contains(piece)) << piece.toStdString();
  }
}

TEST(OdfRules, HeadersAndFootersInStylesXmlConvert) {
  const QByteArray styles = R"(<?xml version="1.0" encoding="UTF-8"?><office:document-styles )" + QByteArray(kOdfNamespaces) +
                            R"(><office:font-face-decls><style:font-face style:name="SPIonic" svg:font-family="SPIonic"/></office:font-face-decls><office:styles><style:style style:name="Header" style:family="paragraph"><style:text-properties style:font-name="SPIonic"/></style:style></office:styles><office:automatic-styles/><office:master-styles><style:master-page style:name="Standard"><style:header><text:p text:style-name="Header">lo/goj</text:p></style:header></style:master-page></office:master-styles></office:document-styles>)";
  const DocumentOutcome o = convertDocumentBytes(odfPackage(odfContent("<text:p>Latin</text:p>"), styles), kFont);
  ASSERT_EQ(o.error, QString());
  EXPECT_EQ(o.parts, QStringList{QStringLiteral("styles.xml")});
  const QByteArray out = member(unzip(o.bytes), QStringLiteral("styles.xml"));
  ASSERT_TRUE(wellFormed(out));
  EXPECT_EQ(odfParagraphs(out), QStringList{greek(QStringLiteral("lo/goj"))});
  EXPECT_TRUE(out.contains(R"(<office:automatic-styles><style:style style:name="Dovetta_20_Unicode" style:family="text">)"))
      << "the style the header's span names, in styles.xml itself";
}

TEST(WordRules, PartsComeFromTheRelationshipsNotTheirNames) {
  const QByteArray header = R"(<w:hdr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:p>)" + spionic("lo/goj") + "</w:p></w:hdr>";
  const QByteArray notes = R"(<w:footnotes xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r>)" +
                           spionic(")=") + "</w:p></w:footnote></w:footnotes>";
  const QByteArray unrelated = R"(<w:hdr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:p>)" + spionic("a") + "</w:p></w:hdr>";
  Members m = unzip(wordPackage(wordDocument("<w:p>" + spionic("kai\\") + "</w:p>"), {{QStringLiteral("word/top.xml"), QStringLiteral("header"), header}, {QStringLiteral("word/notes.xml"), QStringLiteral("footnotes"), notes}}));
  m.push_back({QStringLiteral("word/header1.xml"), unrelated});  // in no relationship: not a part of the document
  const DocumentOutcome o = convertDocumentBytes(zipOf(m), kFont);
  ASSERT_EQ(o.error, QString());
  EXPECT_EQ(o.parts, (QStringList{"word/document.xml", "word/top.xml", "word/notes.xml"}));
  const Members out = unzip(o.bytes);
  EXPECT_EQ(wordParagraphs(member(out, QStringLiteral("word/top.xml"))), QStringList{greek(QStringLiteral("lo/goj"))});
  EXPECT_EQ(wordParagraphs(member(out, QStringLiteral("word/notes.xml"))), QStringList{greek(QStringLiteral(")="))})
      << "the note's own reference mark carries no marks";
  EXPECT_EQ(member(out, QStringLiteral("word/header1.xml")), unrelated);
}

TEST(DocumentFormats, TheKindComesFromTheContent) {
  const QByteArray body = wordDocument("<w:p>" + spionic("lo/goj") + "</w:p>");
  const QByteArray flat = R"(<?xml version="1.0" encoding="UTF-8"?><office:document )" + QByteArray(kOdfNamespaces) +
                          R"( office:mimetype="application/vnd.oasis.opendocument.text"><office:automatic-styles><style:style style:name="T1" style:family="text"><style:text-properties fo:font-family="SPIonic"/></style:style></office:automatic-styles><office:body><office:text><text:p><text:span text:style-name="T1">lo/goj</text:span></text:p></office:text></office:body></office:document>)";
  const struct {
    const char* what;
    QByteArray bytes;
    const char* extension;  // or the start of the error
  } cases[] = {
      {"a document", wordPackage(body), "docx"},
      {"a macro-enabled document", wordPackage(body, {}, "application/vnd.ms-word.document.macroEnabled.main+xml"), "docm"},
      {"a template", wordPackage(body, {}, "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml"), "dotx"},
      {"a macro-enabled template", wordPackage(body, {}, "application/vnd.ms-word.template.macroEnabledTemplate.main+xml"), "dotm"},
      {"a main part of another name", wordPackage(body, {}, "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml", QStringLiteral("word/document2.xml")), "docx"},
      {"an OpenDocument text", odfPackage(odfContent("<text:p/>")), "odt"},
      {"an OpenDocument template", odfPackage(odfContent("<text:p/>"), {}, "application/vnd.oasis.opendocument.text-template"), "ott"},
      {"flat OpenDocument XML", flat, "fodt"},
      {"a spreadsheet package", wordPackage(body, {}, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"), "a zip archive of another kind"},
      {"an OpenDocument spreadsheet", odfPackage(odfContent(""), {}, "application/vnd.oasis.opendocument.spreadsheet"), "an OpenDocument file of another kind"},
      {"some other zip archive", zipOf({{QStringLiteral("notes.txt"), "hello"}}), "a zip archive, but no word-processor document"},
      {"text", "lo/goj", "no word-processor document"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DocumentOutcome o = convertDocumentBytes(c.bytes, kFont);
    if (o.error.isEmpty()) {
      EXPECT_EQ(o.extension, QLatin1String(c.extension));
      EXPECT_EQ(o.runs, c.extension == QByteArray("odt") || c.extension == QByteArray("ott") ? 0 : 1);
    } else {
      EXPECT_TRUE(o.error.startsWith(QLatin1String(c.extension))) << o.error.toStdString();
      EXPECT_TRUE(o.bytes.isEmpty());
    }
  }
}

TEST(DocumentFormats, FilesKeepTheirKindWhateverTheirName) {
  QTemporaryDir dir;
  auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
  auto write = [](const QString& p, const QByteArray& bytes) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  write(path("macros.docm"), wordPackage(wordDocument("<w:p>" + spionic("lo/goj") + "</w:p>"), {},
                                         "application/vnd.ms-word.document.macroEnabled.main+xml"));
  write(path("noname"), odfPackage(odfContent("<text:p>" + span("T1", "lo/goj") + "</text:p>")));
  EXPECT_EQ(documentKind(path("macros.docm")), DocumentKind::docx);
  EXPECT_EQ(documentKind(path("noname")), DocumentKind::odt);
  EXPECT_EQ(convertedDocumentPath(path("macros.docm")), path("macros-unicode.docm"));
  EXPECT_EQ(convertedDocumentPath(path("noname")), path("noname-unicode.odt"));

  const DocumentOutcome macros = convertFile(path("macros.docm"), path("macros-unicode.docm"), kFont);
  EXPECT_EQ(macros.error, QString());
  EXPECT_EQ(macros.extension, QStringLiteral("docm")) << "an output of another kind is refused by the console tool's rows";
  EXPECT_EQ(convertFile(path("noname"), path("noname-unicode.odt"), kFont).runs, 1);
}

TEST(DocumentFormats, ThreadsConvertAtOnceAndAgree) {
  const QByteArray docx = wordPackage(wordDocument("<w:p>" + spionic("xh=") + spionic("| h)") + spionic("=n") + "</w:p>"));
  const QByteArray odt = odfPackage(odfContent("<text:p>" + span("T1", "pa/lin<text:tab/>(Omhroj") + "</text:p>"));
  const QByteArray wantDocx = convertDocumentBytes(docx, kFont).bytes, wantOdt = convertDocumentBytes(odt, kFont).bytes;
  std::vector<int> agreed(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i)
        agreed[t] += convertDocumentBytes(t % 2 ? docx : odt, kFont).bytes == (t % 2 ? wantDocx : wantOdt);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(agreed, std::vector<int>(8, 50));
}

}  // namespace
}  // namespace dovetta::documents
