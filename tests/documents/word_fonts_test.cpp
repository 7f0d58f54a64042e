// SPDX-License-Identifier: MIT
// The fonts Word draws a run in, wherever they come from: a symbol inside a
// formatted run, the theme's body and heading fonts, a table's style, the
// complex-script font of a right-to-left run. Small documents as Word
// writes them, in tables; then the outputs opened in LibreOffice, and
// documents LibreOffice itself saved (tests/documents/fixtures).
#include <gtest/gtest.h>

#include <map>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include "documents/documents.h"
#include "document_support.h"

namespace dovetta::documents {
namespace {

using namespace docs;

// Checks which of a run's possible fonts decides whether its text is converted from SPIonic, and
// what the converted run then looks like. Built documents are composed from small XML builders and
// wrapped with styles and a theme in package(); the table-driven tests hand them as a FontCase to
// check(), which compares text, XML pieces and run count. The LibreOffice tests write files, have
// soffice turn them into flat ODF in one batch, and read that back through shownIn() as stretches
// with their resolved fonts. They must skip before shownByLibreOffice() is reached, because it
// dereferences the program's path.
const QString kFont = QStringLiteral("Gentium");

// A theme part with the given Latin (and complex-script) typefaces, as
// Word writes one, colours and effects left out.
QByteArray theme(const QByteArray& minor, const QByteArray& major = "Calibri Light", const QByteArray& minorComplex = "") {
  // The SPIonic under objectDefaults is a decoy present in every theme built here: it belongs to
  // the defaults of drawn shapes, so a reader that took just any a:latin would convert plain body
  // text. The a:font entries for single scripts are decoys of the same kind. Only a:latin and a:cs
  // inside majorFont and minorFont answer to the theme attributes of w:rFonts.
  return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Office Theme"><a:themeElements><a:fontScheme name="Office"><a:majorFont><a:latin typeface=")" +
         major + R"(" panose="020F0302020204030204"/><a:ea typeface=""/><a:cs typeface=""/><a:font script="Grek" typeface="Arial"/></a:majorFont><a:minorFont><a:latin typeface=")" +
         minor + R"(" panose="020F0502020204030204"/><a:ea typeface=""/><a:cs typeface=")" + minorComplex +
         R"("/><a:font script="Arab" typeface="Arial"/></a:minorFont></a:fontScheme></a:themeElements><a:objectDefaults><a:spDef><a:spPr/><a:bodyPr/><a:lstStyle><a:defPPr><a:defRPr><a:latin typeface="SPIonic"/></a:defRPr></a:defPPr></a:lstStyle></a:spDef></a:objectDefaults></a:theme>)";
}

// styles.xml with Word's usual theme defaults, Normal and Table Normal, and
// more styles.
QByteArray styles(const QByteArray& more, const QByteArray& defaults =
                                              R"(<w:rFonts w:asciiTheme="minorHAnsi" w:eastAsiaTheme="minorHAnsi" w:hAnsiTheme="minorHAnsi" w:cstheme="minorBidi"/>)") {
  // The document defaults point each font slot at the theme's minor font, so a case can change the
  // font of plain text through the theme alone. Normal names no font and lets those defaults
  // through, while Heading1 switches to the major font. GreekGridLight names none either: its
  // SPIonic can only be found by following basedOn to GreekGrid.
  return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:docDefaults><w:rPrDefault><w:rPr>)" +
         defaults + R"(<w:sz w:val="22"/></w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>
<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/><w:tblPr><w:tblInd w:w="0" w:type="dxa"/></w:tblPr></w:style>
<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:rPr><w:rFonts w:asciiTheme="majorHAnsi" w:hAnsiTheme="majorHAnsi" w:cstheme="majorBidi"/><w:sz w:val="32"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="LatinBody"><w:name w:val="Latin Body"/><w:basedOn w:val="Normal"/><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial"/></w:rPr></w:style>
<w:style w:type="table" w:styleId="GreekGrid"><w:name w:val="Greek Grid"/><w:basedOn w:val="TableNormal"/><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/></w:rPr><w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/></w:tblBorders></w:tblPr><w:tblStylePr w:type="firstRow"><w:rPr><w:b/></w:rPr></w:tblStylePr></w:style>
<w:style w:type="table" w:styleId="GreekGridLight"><w:name w:val="Greek Grid Light"/><w:basedOn w:val="GreekGrid"/><w:rPr><w:color w:val="595959"/></w:rPr></w:style>
<w:style w:type="table" w:styleId="LatinGrid"><w:name w:val="Latin Grid"/><w:basedOn w:val="TableNormal"/><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial"/></w:rPr><w:tblStylePr w:type="firstRow"><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/></w:rPr></w:tblStylePr></w:style>
<w:style w:type="character" w:styleId="GreekRtl"><w:name w:val="Greek RTL"/><w:rPr><w:rFonts w:cs="SPIonic"/><w:rtl/></w:rPr></w:style>
)" + more + "</w:styles>";
}

// A package as Word writes it, with its theme.
QByteArray package(const QByteArray& body, const QByteArray& stylesXml, const QByteArray& themeXml) {
  // The finished base package is unzipped again so that its styles can be exchanged and one
  // relationship corrected; the other members go back as they were.
  Members m = unzip(wordPackage(wordDocument(body), {{QStringLiteral("word/theme/theme1.xml"), QStringLiteral("theme"), themeXml}}));
  for (auto& [name, data] : m) {
    // Members are replaced here but not added, so this counts on the base package already holding
    // a word/styles.xml.
    if (name == u"word/styles.xml") data = stylesXml;
    // A relationship target is resolved from the folder of the part that owns it. From
    // word/document.xml, theme/theme1.xml leads to word/theme/theme1.xml, where the theme was
    // stored; the bare file name would lead to word/theme1.xml.
    if (name == u"word/_rels/document.xml.rels") data.replace(R"(Target="theme1.xml")", R"(Target="theme/theme1.xml")");
  }
  return zipOf(m);
}

// Both arguments go into the XML unescaped, so they must already be valid markup, and the
// properties must stand in the order the case wants to see kept. The xml:space attribute preserves
// spaces at the ends of the text.
QByteArray run(const QByteArray& properties, const QByteArray& text) {
  return "<w:r><w:rPr>" + properties + R"(</w:rPr><w:t xml:space="preserve">)" + text + "</w:t></w:r>";
}
// With no w:rPr of its own, such a run takes its font entirely from styles, table and document
// defaults.
QByteArray plain(const QByteArray& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }
// Without a style name no w:pPr is written, and the paragraph falls to the default paragraph
// style, Normal.
QByteArray paragraph(const QByteArray& runs, const QByteArray& style = {}) {
  return style.isEmpty() ? "<w:p>" + runs + "</w:p>" : R"(<w:p><w:pPr><w:pStyle w:val=")" + style + R"("/></w:pPr>)" + runs + "</w:p>";
}
// Makes a table of one cell. An empty style leaves out w:tblStyle altogether, which is how a case
// reaches the default table style. The cell may hold paragraphs or a whole nested table, and the
// changed argument goes last in w:tblPr, the place of a tracked change.
QByteArray table(const QByteArray& style, const QByteArray& cell, const QByteArray& changed = {}) {
  return "<w:tbl><w:tblPr>" + (style.isEmpty() ? QByteArray() : R"(<w:tblStyle w:val=")" + style + R"("/>)") +
         R"(<w:tblW w:w="0" w:type="auto"/><w:tblLook w:val="04A0" w:firstRow="1" w:lastRow="0" w:firstColumn="1" w:lastColumn="0" w:noHBand="0" w:noVBand="1"/>)" +
         changed + R"(</w:tblPr><w:tblGrid><w:gridCol w:w="4675"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w="4675" w:type="dxa"/></w:tcPr>)" + cell +
         "</w:tc></w:tr></w:tbl>";
}

// The cases fill this by position, so the order of the fields matters and {} stands for a field
// passed over. In the theme cases, for instance, a lone "SPIonic" after three such fields lands in
// minor, and one more value after it in major.
struct FontCase {
  const char* rule;
  QByteArray body;
  // Judging by the expected texts, a stretch appears as [latin:...] when its own run names Arial
  // for w:ascii; Arial that comes from a style leaves the text bare.
  QStringList reads;  // each paragraph, as a reader sees it
  // Counts the runs of the input that were converted, not the runs written: one run with two
  // symbols in it is split into several but counts as 1.
  int runs;
  // These are compared as exact bytes, so they also pin the order of attributes and elements.
  std::vector<QByteArray> holds = {};  // pieces of the converted document.xml
  std::vector<QByteArray> lacks = {};  // and pieces it no longer has
  QByteArray more = {};                // styles besides the usual
  QByteArray minor = "Calibri", major = "Calibri Light", minorComplex = "";
};

// The order of the checks matters: the output is only unpacked once the conversion reported no
// error, and only read as paragraphs once it is known to be well formed. A failed ASSERT returns
// from this function alone, so the remaining cases of the calling test still run, and the trace
// names the rule that failed.
void check(const FontCase& c) {
  SCOPED_TRACE(c.rule);
  const DocumentOutcome o = convertDocumentBytes(package(c.body, styles(c.more), theme(c.minor, c.major, c.minorComplex)), kFont);
  ASSERT_EQ(o.error, QString());
  const QByteArray doc = member(unzip(o.bytes), QStringLiteral("word/document.xml"));
  ASSERT_TRUE(wellFormed(doc)) << doc.toStdString();
  EXPECT_EQ(wordParagraphs(doc), c.reads) << doc.toStdString();
  for (const QByteArray& piece : c.holds) EXPECT_TRUE(doc.contains(piece)) << piece.toStdString() << "\n" << doc.toStdString();
  for (const QByteArray& piece : c.lacks) EXPECT_FALSE(doc.contains(piece)) << piece.toStdString() << "\n" << doc.toStdString();
  EXPECT_EQ(o.runs, c.runs);
}

// What a run without fonts of its own is given. It fills only the ASCII and high-ANSI slots; runs
// drawn in the complex-script font need w:cs as well, so their cases spell the element out.
const QByteArray kGentium = R"(<w:rFonts w:ascii="Gentium" w:hAnsi="Gentium"/>)";

// A w:sym carries its own font, so it is converted even where the run around it is in Arial. It
// cannot simply become text there, as it would then be drawn in the run's font; the run is split,
// and the symbol's letter gets a run of its own with the same properties and the new font.
TEST(WordFonts, ASymbolInAFormattedRunKeepsTheRunsFormatting) {
  // Symbol characters are stored in the private use area from F000 upwards. F06C less F000 is 6C,
  // the ASCII letter l, which SPIonic draws as a lambda; F06F below gives o in the same way.
  const QByteArray sym = R"(<w:sym w:font="SPIonic" w:char="F06C"/>)";
  const QString lambda = greek(QStringLiteral("l"));
  // Builds the exact run expected for the lambda, from its w:rPr to its closing tag, so a property
  // lost, added or moved fails the case.
  auto symbolRun = [&](const QByteArray& properties) {
    return "<w:r>" + properties + R"(<w:t xml:space="preserve">)" + lambda.toUtf8() + "</w:t></w:r>";
  };
  // Theme attributes have to go when the new font is written, since they would outweigh it, while
  // an unrelated w:cs stays. Fonts inside w:rPrChange describe the earlier formatting and must not
  // be mistaken for the run's own. In the case with two symbols the run is reopened after each
  // one, so a run with properties but no text is expected at the end.
  const FontCase cases[] = {
      {"bold, italic, colour and size stay; only the font changes",
       paragraph(R"(<w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial"/><w:b/><w:i/><w:color w:val="C00000"/><w:sz w:val="28"/></w:rPr><w:t xml:space="preserve">see </w:t>)" +
                 sym + R"(<w:t xml:space="preserve"> here</w:t></w:r>)"),
       {QStringLiteral("[latin:see ]") + lambda + QStringLiteral("[latin: here]")}, 1,
       {symbolRun(R"(<w:rPr><w:rFonts w:ascii="Gentium" w:hAnsi="Gentium"/><w:b/><w:i/><w:color w:val="C00000"/><w:sz w:val="28"/></w:rPr>)"),
        R"(<w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial"/><w:b/><w:i/><w:color w:val="C00000"/><w:sz w:val="28"/></w:rPr><w:t xml:space="preserve"> here</w:t>)"}},
      {"a character style stays, the new font after it; theme fonts give way",
       paragraph(R"(<w:r><w:rPr><w:rStyle w:val="Emphasis"/><w:rFonts w:asciiTheme="minorHAnsi" w:hAnsiTheme="minorHAnsi" w:cs="Arial"/><w:u w:val="single"/></w:rPr>)" + sym +
                 "</w:r>" + plain("x")),
       {lambda + u'x'}, 1,
       {symbolRun(R"(<w:rPr><w:rStyle w:val="Emphasis"/><w:rFonts w:cs="Arial" w:ascii="Gentium" w:hAnsi="Gentium"/><w:u w:val="single"/></w:rPr>)")},
       {}, R"(<w:style w:type="character" w:styleId="Emphasis"><w:name w:val="Emphasis"/><w:rPr><w:i/></w:rPr></w:style>)"},
      {"properties without fonts get the new font first",
       paragraph(R"(<w:r><w:rPr><w:b/><w:highlight w:val="yellow"/></w:rPr><w:t>x</w:t>)" + sym + "</w:r>"),
       {QStringLiteral("x") + lambda}, 1, {symbolRun("<w:rPr>" + kGentium + R"(<w:b/><w:highlight w:val="yellow"/></w:rPr>)")}},
      {"empty properties written <w:rPr/>",
       paragraph(R"(<w:r><w:rPr/><w:t>x</w:t>)" + sym + "</w:r>"), {QStringLiteral("x") + lambda}, 1, {symbolRun("<w:rPr>" + kGentium + "</w:rPr>")}},
      {"a tracked change of the formatting stays with both, its old font untouched",
       paragraph(R"(<w:r><w:rPr><w:b/><w:rPrChange w:id="7" w:author="a"><w:rPr><w:rFonts w:ascii="Times"/></w:rPr></w:rPrChange></w:rPr><w:t>x</w:t>)" + sym + "</w:r>"),
       {QStringLiteral("x") + lambda}, 1,
       {symbolRun("<w:rPr>" + kGentium + R"(<w:b/><w:rPrChange w:id="7" w:author="a"><w:rPr><w:rFonts w:ascii="Times"/></w:rPr></w:rPrChange></w:rPr>)")}},
      {"two symbols, each in a run of its own with the properties",
       paragraph(R"(<w:r><w:rPr><w:i/></w:rPr><w:t>x</w:t>)" + sym + R"(<w:t>y</w:t><w:sym w:font="SPIonic" w:char="F06F"/></w:r>)"),
       {QStringLiteral("x") + lambda + u'y' + greek(QStringLiteral("o"))}, 1,
       {symbolRun("<w:rPr>" + kGentium + "<w:i/></w:rPr>"),
        "<w:r><w:rPr>" + kGentium + R"(<w:i/></w:rPr><w:t xml:space="preserve">)" + greek(QStringLiteral("o")).toUtf8() + "</w:t></w:r><w:r><w:rPr><w:i/></w:rPr></w:r>"}},
      {"a right-to-left run's symbol gets the complex-script font too",
       paragraph(R"(<w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/><w:rtl/></w:rPr><w:t>x</w:t>)" + sym + "</w:r>"),
       {QStringLiteral("[latin:x]") + lambda}, 1,
       {symbolRun(R"(<w:rPr><w:rFonts w:ascii="Gentium" w:hAnsi="Gentium" w:cs="Gentium"/><w:rtl/></w:rPr>)")}},
  };
  for (const FontCase& c : cases) check(c);
}

// A theme attribute is looked up in the theme before the plain attribute of the same slot counts.
// With minor set to SPIonic, asciiTheme="minorHAnsi" makes text SPIonic even beside
// w:ascii="Arial"; if the theme names no font there, w:ascii decides after all.
TEST(WordFonts, TheThemesFontsAreTheFontsOfTheirSlots) {
  // Where a run sets theme attributes, the conversion removes those of the slots it fills and
  // leaves the others: w:cstheme survives on a run that is not complex script. The cases with a
  // SPIonic major font check both directions, that a heading is converted and that body text
  // beside it is not.
  const FontCase cases[] = {
      {"body text in the theme's minor font", paragraph(plain("lo/goj")), {greek(QStringLiteral("lo/goj"))}, 1,
       {"<w:r><w:rPr>" + kGentium + "</w:rPr><w:t>"}, {}, {}, "SPIonic"},
      {"a heading style in the theme's major font", paragraph(plain("lo/goj"), "Heading1") + paragraph(plain("Latin")),
       {greek(QStringLiteral("lo/goj")), QStringLiteral("Latin")}, 1, {}, {}, {}, "Calibri", "SPIonic"},
      {"the major font does not reach body text", paragraph(plain("Latin")), {QStringLiteral("Latin")}, 0, {}, {}, {}, "Calibri", "SPIonic"},
      {"a theme attribute outweighs the plain font of its slot, and gives way",
       paragraph(run(R"(<w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:asciiTheme="minorHAnsi" w:hAnsiTheme="minorHAnsi" w:cstheme="minorBidi"/><w:b/>)", "lo/goj")),
       {greek(QStringLiteral("lo/goj"))}, 1, {R"(<w:rFonts w:ascii="Gentium" w:hAnsi="Gentium" w:cstheme="minorBidi"/><w:b/>)"}, {"asciiTheme"}, {}, "SPIonic"},
      {"a plain font over a theme default is that font", paragraph(run(R"(<w:rFonts w:ascii="Arial" w:hAnsi="Arial"/>)", "Latin")),
       {QStringLiteral("[latin:Latin]")}, 0, {}, {}, {}, "SPIonic"},
      {"a theme attribute of a run outweighs a plain font of its style",
       paragraph(run(R"(<w:rFonts w:asciiTheme="minorHAnsi" w:hAnsiTheme="minorHAnsi"/>)", "lo/goj"), "LatinBody"),
       {greek(QStringLiteral("lo/goj"))}, 1, {"<w:rPr>" + kGentium + "</w:rPr>"}, {}, {}, "SPIonic"},
      {"a theme font the theme does not name leaves the plain one",
       paragraph(run(R"(<w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic" w:asciiTheme="minorHAnsi"/>)", "lo/goj")),
       {greek(QStringLiteral("lo/goj"))}, 1, {"<w:rPr>" + kGentium + "</w:rPr>"}, {}, {}, ""},
      {"the theme's fonts for a script and its shapes' defaults are no body font",
       paragraph(plain("Latin")), {QStringLiteral("Latin")}, 0},
  };
  for (const FontCase& c : cases) check(c);
}

// The order of strength these cases fix, from weakest to strongest, is document defaults, table
// style, paragraph style, character style. Normal names no font, so the table's SPIonic shows
// through it, whereas LatinBody names Arial and hides it.
TEST(WordFonts, ATablesStyleReachesItsCells) {
  // The nested case needs the outer table's style to be restored when the inner table ends: the
  // text after it in the same cell is converted again, giving one run in all. In the last case
  // w:tblPrChange holds the former properties, so the w:tblStyle inside it must not be taken for
  // the table's present style.
  const FontCase cases[] = {
      {"a table's style gives its cells' text the font; after the table, Normal's again",
       table("GreekGrid", paragraph(plain("lo/goj"))) + paragraph(plain("Latin")),
       {greek(QStringLiteral("lo/goj")), QStringLiteral("Latin")}, 1, {"<w:r><w:rPr>" + kGentium + "</w:rPr><w:t>"}},
      {"through the styles a table style is based on",
       table("GreekGridLight", paragraph(plain("lo/goj"))), {greek(QStringLiteral("lo/goj"))}, 1},
      {"the paragraph's style outweighs the table's",
       table("GreekGrid", paragraph(plain("Latin"), "LatinBody")), {QStringLiteral("Latin")}, 0},
      {"a character style outweighs the table's",
       table("GreekGrid", paragraph(run(R"(<w:rStyle w:val="LatinChars"/>)", "Latin") + plain("lo/goj"))),
       {QStringLiteral("Latin") + greek(QStringLiteral("lo/goj"))}, 1, {}, {},
       R"(<w:style w:type="character" w:styleId="LatinChars"><w:name w:val="Latin Chars"/><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial"/></w:rPr></w:style>)"},
      {"a table that names no style has the default table style's",
       table({}, paragraph(plain("lo/goj"))), {greek(QStringLiteral("lo/goj"))}, 1, {}, {},
       R"(<w:style w:type="table" w:default="1" w:styleId="PlainTable"><w:name w:val="Plain Table"/><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/></w:rPr></w:style>)"},
      {"a table nested in a cell has its own style, and the outer cell keeps the outer's",
       table("GreekGrid", table("LatinGrid", paragraph(plain("Latin"))) + paragraph(plain("lo/goj"))),
       {QStringLiteral("Latin"), greek(QStringLiteral("lo/goj"))}, 1},
      {"the style a tracked change of the table took away decides nothing",
       table({}, paragraph(plain("Latin")), R"(<w:tblPrChange w:id="4" w:author="a"><w:tblPr><w:tblStyle w:val="GreekGrid"/></w:tblPr></w:tblPrChange>)"),
       {QStringLiteral("Latin")}, 0},
  };
  for (const FontCase& c : cases) check(c);
}

// The switches w:rtl and w:cs move a run from its ASCII font to its complex-script font, and only
// the font in use decides about conversion. A converted run of this kind gets the new font in all
// three slots, since w:ascii and w:hAnsi alone would not change how it is drawn.
TEST(WordFonts, ARightToLeftOrComplexScriptRunIsDrawnInItsComplexScriptFont) {
  // SPIonic stands only in the complex-script slot here, so whether the text is converted depends
  // on the switch alone.
  const QByteArray latinAndGreek = R"(<w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="SPIonic"/>)";
  // The theme case takes its font from minorComplex, the last field, because w:cstheme="minorBidi"
  // means the a:cs typeface of the minor font. With the GreekRtl style both font and switch come
  // from the style; the conversion writes fonts into the run, where they outweigh the style, and
  // leaves the switch where it was.
  const FontCase cases[] = {
      {"a right-to-left run", paragraph(run(latinAndGreek + "<w:rtl/>", "lo/goj")), {greek(QStringLiteral("lo/goj"))}, 1,
       {R"(<w:rFonts w:ascii="Gentium" w:hAnsi="Gentium" w:cs="Gentium"/><w:rtl/>)"}},
      {"a run marked complex script, its font from the theme",
       paragraph(run(R"(<w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cstheme="minorBidi"/><w:cs/>)", "lo/goj")), {greek(QStringLiteral("lo/goj"))}, 1,
       {R"(<w:rFonts w:ascii="Gentium" w:hAnsi="Gentium" w:cs="Gentium"/><w:cs/>)"}, {"cstheme"}, {}, "Calibri", "Calibri Light", "SPIonic"},
      {"the complex-script font of a run not so marked is not drawn", paragraph(run(latinAndGreek, "Latin")),
       {QStringLiteral("[latin:Latin]")}, 0},
      {"right-to-left switched off", paragraph(run(latinAndGreek + R"(<w:rtl w:val="0"/>)", "Latin")), {QStringLiteral("[latin:Latin]")}, 0},
      {"a right-to-left run is not drawn in its ASCII font",
       paragraph(run(R"(<w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic" w:cs="Arial"/><w:rtl/>)", "Latin")), {QStringLiteral("Latin")}, 0},
      {"right-to-left and the font from a character style", paragraph(run(R"(<w:rStyle w:val="GreekRtl"/>)", "lo/goj")),
       {greek(QStringLiteral("lo/goj"))}, 1, {R"(<w:rStyle w:val="GreekRtl"/><w:rFonts w:ascii="Gentium" w:hAnsi="Gentium" w:cs="Gentium"/>)"}},
      {"the run's own switch outweighs its style's",
       paragraph(run(R"(<w:rStyle w:val="GreekRtl"/><w:rtl w:val="false"/>)", "Latin")), {QStringLiteral("Latin")}, 0},
  };
  for (const FontCase& c : cases) check(c);
}

// ---- Opened in LibreOffice ----------------------------------------------

// A stretch of text as LibreOffice shows it, with the font family and the
// other properties it draws it with.
struct Shown {
  QString text;
  std::map<QString, QString> properties;  // "font", and fo: attributes such as "fo:font-weight"
  // Gives an empty string when no style set a font, so a comparison fails instead of at()
  // throwing.
  QString font() const { return properties.count(QStringLiteral("font")) ? properties.at(QStringLiteral("font")) : QString(); }
};

// The paragraphs of a flat ODF text, each as its stretches: the default
// paragraph style, the paragraph's style and its parents, then its spans.
std::vector<std::vector<Shown>> shownIn(const QByteArray& fodt) {
  using Properties = std::map<QString, QString>;
  // Filled before it is used, because the font declarations of a flat ODF file come ahead of its
  // styles.
  std::map<QString, QString> faces;  // font face names to their families
  struct Style {
    QString parent;
    Properties properties;
  };
  // A style name is unique only within its family, hence keys such as "paragraph:P1" and "text:P1"
  // for two different styles.
  std::map<QString, Style> styles;  // by family and name
  Properties defaults;
  std::vector<std::vector<Shown>> out;
  // One entry for each paragraph or span still open, with all inherited properties already merged
  // in, so the last entry is what text at this point is drawn with.
  std::vector<Properties> open;  // paragraphs and spans
  // Indices into the result, innermost last. A stack is needed because a paragraph can contain
  // others, as when a text frame is anchored in it, and text after the inner one belongs to the
  // outer again.
  std::vector<qsizetype> paragraphs;
  // Key of the style whose properties are being read, empty outside a style. "default" cannot
  // collide with a real key, as those contain a colon.
  QString style;
  // Collects a style's properties and then those of its parents. The parent is named without its
  // family, so the prefix up to the colon is carried over: "paragraph:P1" with parent "Heading"
  // continues at "paragraph:Heading". The limit of 16 steps ends the walk even if styles name each
  // other in a circle.
  auto resolve = [&](const QString& key) {
    Properties p;
    QString k = key;
    for (int depth = 0; depth < 16 && styles.count(k); ++depth) {
      // emplace() keeps a value already present, so the style nearest the text wins over its
      // parents. The merges for paragraphs and spans below rely on the same behaviour.
      for (const auto& [name, value] : styles[k].properties) p.emplace(name, value);
      k = k.left(k.indexOf(u':') + 1) + styles[k].parent;
    }
    return p;
  };
  QXmlStreamReader r(fodt);
  while (!r.atEnd()) {
    r.readNext();
    const QStringView name = r.name();
    const auto a = r.attributes();
    if (r.isStartElement()) {
      if (name == u"font-face") {
        QString family = a.value(QStringLiteral("svg:font-family")).toString();
        // Family names with spaces are written in quotes. 'Calibri Light' has 15 characters with
        // them, and mid(1, 13) leaves the name itself.
        if (family.size() > 1 && (family.front() == u'\'' || family.front() == u'"')) family = family.mid(1, family.size() - 2);
        faces[a.value(QStringLiteral("style:name")).toString()] = family;
      } else if (name == u"default-style" && a.value(QStringLiteral("style:family")) == u"paragraph") {
        style = QStringLiteral("default");
      } else if (name == u"style" && r.namespaceUri().endsWith(u":style:1.0")) {
        style = a.value(QStringLiteral("style:family")).toString() + u':' + a.value(QStringLiteral("style:name")).toString();
        styles[style].parent = a.value(QStringLiteral("style:parent-style-name")).toString();
      } else if (name == u"text-properties" && !style.isEmpty()) {
        Properties& p = style == u"default" ? defaults : styles[style].properties;
        for (const auto& attribute : a) {
          const QString n = attribute.qualifiedName().toString();
          // style:font-name refers to a declared face and has to be translated, while
          // fo:font-family is the family itself. Complex-script fonts have attributes of other
          // names, so "font" means the Western font only.
          if (n == u"style:font-name") p[QStringLiteral("font")] = faces[attribute.value().toString()];
          else if (n == u"fo:font-family") p[QStringLiteral("font")] = attribute.value().toString();
          else if (n.startsWith(u"fo:")) p[n] = attribute.value().toString();
        }
      } else if ((name == u"p" || name == u"h") && r.namespaceUri().endsWith(u":text:1.0")) {
        Properties p = resolve(QStringLiteral("paragraph:") + a.value(QStringLiteral("text:style-name")).toString());
        for (const auto& [n, v] : defaults) p.emplace(n, v);
        open.push_back(p);
        // Taken before the new paragraph is appended, so it is that paragraph's index: 0 for the
        // first.
        paragraphs.push_back(static_cast<qsizetype>(out.size()));
        out.emplace_back();
      } else if (name == u"span" && !open.empty()) {
        // The span's own style comes first, and whatever surrounds it, paragraph or outer span,
        // fills the gaps.
        Properties p = resolve(QStringLiteral("text:") + a.value(QStringLiteral("text:style-name")).toString());
        for (const auto& [n, v] : open.back()) p.emplace(n, v);
        open.push_back(p);
      } else if ((name == u"s" || name == u"tab") && !open.empty()) {
        // ODF writes tabs and repeated spaces as elements, so they would be missing from the text
        // if only characters were read.
        out[paragraphs.back()].push_back({name == u"s" ? QStringLiteral(" ") : QStringLiteral("\t"), open.back()});
      }
    } else if (r.isEndElement()) {
      // Otherwise text properties found outside a style, in list levels for example, would be
      // added to the style read last.
      if (name == u"style" || name == u"default-style") style.clear();
      // There are more open entries than paragraphs only while a span is open. This keeps the end
      // of a span that was never pushed, one outside a paragraph, from removing a paragraph's
      // entry.
      if (name == u"span" && open.size() > paragraphs.size()) open.pop_back();
      if ((name == u"p" || name == u"h") && !paragraphs.empty()) {
        open.pop_back();
        paragraphs.pop_back();
      }
    } else if (r.isCharacters() && !paragraphs.empty() && !r.isWhitespace()) {
      // Text made of white space alone is passed over by the condition above, as it is mostly the
      // indentation between elements.
      out[paragraphs.back()].push_back({r.text().toString(), open.back()});
    }
  }
  return out;
}

// Documents opened in LibreOffice and saved as flat ODF, by their names.
std::map<QString, std::vector<std::vector<Shown>>> shownByLibreOffice(const QStringList& documents, const QString& dir) {
  QProcess p;
  // The profile inside dir keeps this run apart from a LibreOffice the user has open and from the
  // user's settings. All documents go to one process, as starting it is the slow part.
  p.start(*libreOffice(), QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir + QStringLiteral("/profile")).toString(),
                                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("fodt"),
                                      QStringLiteral("--outdir"), dir + QStringLiteral("/fodt")} + documents);
  // Waits up to three minutes. Neither a timeout nor an exit code is reported here; the callers
  // notice a failure by the documents absent from the result.
  p.waitForFinished(180000);
  std::map<QString, std::vector<std::vector<Shown>>> out;
  for (const QString& d : documents) {
    // completeBaseName() drops only the last suffix, so symbol-unicode.docx is looked for as
    // symbol-unicode.fodt, while the map keeps the full .docx name as its key.
    QFile f(dir + QStringLiteral("/fodt/") + QFileInfo(d).completeBaseName() + QStringLiteral(".fodt"));
    if (f.open(QIODevice::ReadOnly)) out[QFileInfo(d).fileName()] = shownIn(f.readAll());
  }
  return out;
}

// A paragraph's text, and what it shows of each stretch: the font, or a
// property of the stretch.
QString textOf(const std::vector<Shown>& paragraph) {
  QString t;
  for (const Shown& s : paragraph) t += s.text;
  return t;
}
// Finds the text only if it lies within one stretch, and gives null if it is split between
// several. The pointer leads into the given paragraph and is valid only as long as that is.
const Shown* stretchWith(const std::vector<Shown>& paragraph, const QString& text) {
  for (const Shown& s : paragraph)
    if (s.text.contains(text)) return &s;
  return nullptr;
}

// Has to be a macro: GTEST_SKIP() returns from the function it stands in, and from a helper
// function the test itself would carry on.
#define SKIP_WITHOUT_LIBREOFFICE()                                                                      \
  if (!libreOffice())                                                                                  \
  GTEST_SKIP() << "LibreOffice (soffice) is not on the PATH: apt-get install libreoffice-writer-nogui"

// ASSERT needs a function returning void, and a failure here ends only this function, not the
// calling test. The file is closed, and so fully written, when f goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Documents built here as Word writes them: LibreOffice draws their SPIonic
// text in SPIonic, as Word does, and the converted text in the new font with
// the run's other properties.
TEST(WordFontsInLibreOffice, ConvertedRunsShowInTheNewFont) {
  SKIP_WITHOUT_LIBREOFFICE();
  const QByteArray sym = R"(<w:sym w:font="SPIonic" w:char="F06C"/>)";
  const struct {
    const char* name;
    QByteArray input;
    QString greek;  // the converted text, as it stands in one stretch
  } cases[] = {
      {"symbol", package(paragraph(R"(<w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial"/><w:b/><w:i/><w:color w:val="C00000"/><w:sz w:val="28"/></w:rPr><w:t xml:space="preserve">see </w:t>)" + sym + "</w:r>"),
                         styles({}), theme("Calibri")),
       greek(QStringLiteral("l"))},
      {"theme-body", package(paragraph(plain("lo/goj")), styles({}), theme("SPIonic")), greek(QStringLiteral("lo/goj"))},
      {"theme-heading", package(paragraph(plain("lo/goj"), "Heading1"), styles({}), theme("Calibri", "SPIonic")), greek(QStringLiteral("lo/goj"))},
      // LibreOffice (7.4) reads no font from the styles a table style is
      // based on; Word does (ATablesStyleReachesItsCells).
      {"table-style", package(table("GreekGrid", paragraph(plain("lo/goj"))), styles({}), theme("Calibri")), greek(QStringLiteral("lo/goj"))},
      {"right-to-left", package(paragraph(run(R"(<w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="SPIonic"/><w:rtl/>)", "lo/goj")), styles({}), theme("Calibri")),
       greek(QStringLiteral("lo/goj"))},
  };
  // Holds inputs, outputs, profile and flat ODF files together, and removes them when the test
  // ends.
  QTemporaryDir dir;
  QStringList files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString in = dir.filePath(QLatin1String(c.name) + QStringLiteral(".docx"));
    const QString out = dir.filePath(QLatin1String(c.name) + QStringLiteral("-unicode.docx"));
    writeFile(in, c.input);
    const DocumentOutcome o = convertDocumentBytes(c.input, kFont);
    ASSERT_EQ(o.error, QString());
    EXPECT_EQ(o.runs, 1);
    writeFile(out, o.bytes);
    // Input and output are both opened, so that the second loop can compare the document before
    // and after conversion.
    files << in << out;
  }
  const auto shown = shownByLibreOffice(files, dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QLatin1String(c.name);
    ASSERT_TRUE(shown.count(name + QStringLiteral("-unicode.docx"))) << "does not open in LibreOffice";
    const auto& before = shown.at(name + QStringLiteral(".docx"));
    const auto& after = shown.at(name + QStringLiteral("-unicode.docx"));
    ASSERT_EQ(after.size(), before.size());
    // The text under test is in the last paragraph of each document, also where it sits in a table
    // cell.
    const Shown* converted = stretchWith(after.back(), c.greek);
    ASSERT_NE(converted, nullptr) << textOf(after.back()).toStdString();
    EXPECT_EQ(converted->font(), kFont);
    if (name == u"symbol") {
      EXPECT_EQ(textOf(after.back()), QStringLiteral("see ") + c.greek);
      EXPECT_EQ(stretchWith(after.back(), QStringLiteral("see"))->font(), QStringLiteral("Arial"));
      for (const char* p : {"fo:font-weight", "fo:font-style", "fo:color", "fo:font-size"})
        EXPECT_EQ(converted->properties.at(QLatin1String(p)), stretchWith(after.back(), QStringLiteral("see"))->properties.at(QLatin1String(p))) << p;
      // The comparison above would also pass if both stretches had lost their weight, so bold is
      // checked by value too.
      EXPECT_EQ(converted->properties.at(QStringLiteral("fo:font-weight")), QStringLiteral("bold"));
    } else {
      EXPECT_EQ(textOf(after.back()), c.greek);
      if (name != u"right-to-left") {  // LibreOffice draws a right-to-left run's ASCII in its ASCII font
        // Confirms the premise of the case: the unconverted letters must really have been shown in
        // SPIonic, or the new font afterwards would prove little.
        const Shown* was = stretchWith(before.back(), QStringLiteral("lo/goj"));
        ASSERT_NE(was, nullptr);
        EXPECT_EQ(was->font(), QStringLiteral("SPIonic")) << "LibreOffice, like Word, draws the input in SPIonic";
      }
    }
  }
}

// Documents LibreOffice saved: word-fonts.docx, with a heading in the
// theme's major font (SPIonic) and a table of a SPIonic table style, and
// complex.docx, whose SPIonic is the complex-script font of runs not so
// marked, which Word draws in their ASCII font, except the last paragraph's.
TEST(WordFontsInLibreOffice, DocumentsLibreOfficeSavedConvert) {
  SKIP_WITHOUT_LIBREOFFICE();
  const QString saved = QStringLiteral(DOVETTA_FIXTURES "/saved/");
  QTemporaryDir dir;
  const struct {
    const char* name;
    int runs;
    // Lists unconverted paragraphs as well, while converted names only the texts whose font must
    // have changed. For word-fonts that is two of four paragraphs, matching its 2 runs.
    QStringList reads;  // each paragraph, as LibreOffice shows it
    QStringList converted;
  } cases[] = {
      {"word-fonts", 2, {greek(QStringLiteral("lo/goj")), QStringLiteral("Body text"), greek(QStringLiteral("ga\\r")), QStringLiteral("After")},
       {greek(QStringLiteral("lo/goj")), greek(QStringLiteral("ga\\r"))}},
      {"complex", 1, {QStringLiteral("Latin"), QStringLiteral("Latin too"), greek(QStringLiteral("lo/goj"))}, {greek(QStringLiteral("lo/goj"))}},
  };
  QStringList files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString out = dir.filePath(QLatin1String(c.name) + QStringLiteral("-unicode.docx"));
    // The output goes to the temporary folder, so the saved fixtures stay as they are.
    const DocumentOutcome o = convertFile(saved + QLatin1String(c.name) + QStringLiteral(".docx"), out, kFont);
    ASSERT_EQ(o.error, QString());
    EXPECT_EQ(o.runs, c.runs);
    files << out;
  }
  const auto shown = shownByLibreOffice(files, dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QLatin1String(c.name) + QStringLiteral("-unicode.docx");
    ASSERT_TRUE(shown.count(name)) << "does not open in LibreOffice";
    QStringList reads;
    for (const auto& paragraph : shown.at(name)) reads << textOf(paragraph);
    EXPECT_EQ(reads, c.reads);
    for (const QString& text : c.converted) {
      for (const auto& paragraph : shown.at(name)) {
        // Paragraphs without the text are skipped; that it is present at all follows from the
        // comparison of whole paragraphs above.
        if (const Shown* s = stretchWith(paragraph, text)) {
          EXPECT_EQ(s->font(), kFont) << text.toStdString();
        }
      }
    }
  }
}

}  // namespace
}  // namespace dovetta::documents
