// SPDX-License-Identifier: MIT
// HTML pages: only the text set in SPIonic changes, and its font's name;
// every other byte stays. Each output is read back by libxml2's HTML parser,
// which must find the Greek where the SPIonic was. Broken and hostile
// pages are refused with a reason, or converted, never more. A failure of
// the random cases names its seed; DOVETTA_SEED runs from another one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

#include <QTemporaryDir>

#include <libxml/HTMLparser.h>

#include "documents/documents.h"
#include "document_support.h"

namespace dovetta::documents {
namespace {

using namespace docs;

// The expected pages below spell this name out as Gentium in their lists of changes, so another
// font here needs those lists changed too.
const QString kFont = QStringLiteral("Gentium");

// Expected Greek comes from greek() on the whole SPIonic string, then goes to UTF-8 for pages that
// can hold the letters as they are.
QByteArray greek8(const char* spionic) { return greek(QString::fromUtf8(spionic)).toUtf8(); }

// Text as a windows-1252 page has it: ASCII and the Latin-1 signs (the
// spacing marks) as bytes, Greek letters as character references.
QByteArray references(const QString& text) {
  QByteArray out;
  // Goes by code points, not UTF-16 units, so a character beyond U+FFFF would give one reference
  // rather than one for each surrogate. U+03BB becomes &#x3BB; and U+00A8 stays the byte A8.
  // U+0080 to U+009F go to references, as windows-1252 has other characters at those bytes.
  for (const char32_t c : text.toUcs4())
    out += c < 0x80 || (c >= 0xA0 && c <= 0xFF) ? QByteArray(1, static_cast<char>(c)) : "&#x" + QByteArray::number(c, 16).toUpper() + ';';
  return out;
}

// The same for the Greek of SPIonic text: as a page without a declaration,
// in windows-1252, has it.
QByteArray greekRefs(const char* spionic) { return references(greek(QString::fromUtf8(spionic))); }

// Puts the byte-order mark first, then the low byte of each unit before the high one: S becomes 53
// 00. A whole page needs the mark; a piece to find or put inside a page must not have it, so
// callers cut it off with mid(2).
QByteArray utf16le(const QByteArray& utf8) {
  const QString s = QString::fromUtf8(utf8);
  QByteArray out("\xFF\xFE");
  for (const QChar c : s) {
    out += static_cast<char>(c.unicode() & 0xFF);
    out += static_cast<char>(c.unicode() >> 8);
  }
  return out;
}

// The page with each change made in turn, each after the one before: what
// the output must be, byte for byte.
using Changes = std::vector<std::pair<QByteArray, QByteArray>>;
QByteArray changed(QByteArray page, const Changes& changes) {
  // The search starts after the last replacement, so a change never matches text just put in, and
  // the same word can be listed again for its next place. The changes must therefore stand in page
  // order.
  qsizetype at = 0;
  for (const auto& [from, to] : changes) {
    const qsizetype i = page.indexOf(from, at);
    if (i < 0) {
      // A change that finds nothing is a mistake in the test's own data, so it is reported here by
      // name, apart from the byte comparison that follows in the caller.
      ADD_FAILURE() << "the fixture has no " << from.toStdString() << " after byte " << at;
      return {};
    }
    page.replace(i, from.size(), to);
    at = i + to.size();
  }
  return page;
}

// The text libxml2's HTML parser reads in a page in `encoding`: the text of
// its body, a line end for each <br>, scripts and styles left out.
QString bodyText(const QByteArray& page, const char* encoding) {
  // The caller names the encoding, so the reading does not rest on what the page declares.
  // Recovery lets broken pages be read, and NONET keeps the parser from fetching a DTD such as the
  // one the XHTML page names.
  htmlDocPtr doc = htmlReadMemory(page.constData(), static_cast<int>(page.size()), nullptr, encoding,
                                  HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  // No expected text equals this marker, so a page the parser gives up on fails the comparison;
  // the test with markup thrown in looks for it by name.
  if (!doc) return QStringLiteral("<not read>");
  QString out;
  // A std::function, because the lambda calls itself. Siblings are taken in the loop and children
  // by recursion, so the depth of calls is the depth of nesting. Comments are neither text nor
  // element nodes and add nothing.
  const std::function<void(xmlNode*)> walk = [&](xmlNode* n) {
    for (; n; n = n->next) {
      // libxml2 keeps text as UTF-8 in its tree, whatever the page's encoding was.
      if (n->type == XML_TEXT_NODE) out += QString::fromUtf8(reinterpret_cast<const char*>(n->content));
      if (n->type != XML_ELEMENT_NODE) continue;
      const std::string_view name = reinterpret_cast<const char*>(n->name);
      // Leaving before the recursion drops the whole subtree, so a title's SPIonic does not show
      // up in the text compared.
      if (name == "head" || name == "script" || name == "style") continue;
      if (name == "br") out += u'\n';
      walk(n->children);
    }
  };
  walk(xmlDocGetRootElement(doc));
  // The text has been copied into QStrings by now; the nodes and their content go with the
  // document.
  xmlFreeDoc(doc);
  return out;
}

// One page with two separate checks on its conversion: the changes, put through changed(), give
// the exact bytes, and the text is what bodyText() must read from them. A mistake in the bytes can
// thus not hide behind a parser that forgives it.
struct PageCase {
  const char* what;
  QByteArray page;
  const char* encoding;  // the page's, for reading it back
  Changes changes;       // what the conversion changes, in order
  QString reads;         // the body's text afterwards
  // Counts converted pieces of text between markup, not words or elements. In the case on marks,
  // <b>lo</b>/goj is two pieces though its accent joins across the tag, the next two paragraphs
  // are one each, and lo<br>/goj is two: 6.
  int runs;
};

// Set during static initialization, so greek() has to work before main() and without help from a
// test.
const QString kLogos = greek(QStringLiteral("lo/goj"));

TEST(HtmlPages, OnlyTheSpionicTextAndItsFontChange) {
  // The names in the CSS comment and in @font-face are in no change, so they must stay. Class
  // names match without regard to case here (Verse by .verse), and .latin keeps its span out of
  // the conversion although the span rule sets SPIonic. That leaves four runs: lo/goj, ga/r, kai/
  // and de/.
  const QByteArray styleSheet = "<!DOCTYPE html><html><head><meta charset=utf-8><style>\n/* font-family: SPIonic */\n"
                                "p.greek, .verse { font-family: SPIonic, serif }\n#title { font-family: \"SPIonic\" }\n"
                                "span { font-family: SPIonic }\n.latin { font-family: Arial !important }\n@font-face { font-family: SPIonic; src: url(spionic.ttf) }\n"
                                "</style></head><body><p class=\"greek\">lo/goj</p><div class=\"x Verse\">ga/r</div><h1 id=title>kai/</h1>"
                                "<p><span>de/</span> <span class=\"latin\">de/</span></p><p class=\"other\">lo/goj</p></body></html>";
  // The title is in SPIonic letters but not in the font, so it stays. The &amp; and &lt; belong to
  // the SPIonic text: they are read as & and <, then converted with the letters around them.
  const QByteArray xhtml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                           "<title>lo/goj</title></head><body><p><span style=\"font-family: SPIonic\">a&amp; b&lt;</span><br/>x</p></body></html>";
  // What no change names must stay, such as the lo/goj whose face list starts with Arial. Where a
  // bare word would first match a decoy, the pattern carries its neighbours: >/goj<script> passes
  // over the /goj in the comment and in the image's attributes. An unquoted attribute gets quotes
  // when its font is replaced. The reference &#xF06C; counts as l, being F000 + 6C. In ISO-8859-7
  // the nu of the last word is the byte ED, while the letter with its marks, which that set lacks,
  // becomes &#x1F26;.
  const std::vector<PageCase> cases = {
      {"a font face", "<html><body><p>A <font face=\"SPIonic\">lo/goj</font> B</p></body></html>", "windows-1252",
       {{"SPIonic", "Gentium"}, {"lo/goj", greekRefs("lo/goj")}}, "A " + kLogos + " B", 1},
      {"a face list counts where SPIonic comes first",
       "<!DOCTYPE html><p><font face=\"SPIonic, serif\">lo/goj</font><font face=\"Arial, SPIonic\">lo/goj</font></p>", "windows-1252",
       {{"SPIonic, serif", "Gentium, serif"}, {"lo/goj", greekRefs("lo/goj")}}, kLogos + "lo/goj", 1},
      {"style attributes",
       "<!DOCTYPE html><p><span style=\"color: red; font-family: 'SPIonic', serif\">lo/goj</span> "
       "<span style=font-family:SPIonic>ga/r</span> <span style=\"font: italic 12pt/14pt SPIonic\">kai/</span></p>",
       "windows-1252",
       {{"'SPIonic'", "'Gentium'"},
        {"lo/goj", greekRefs("lo/goj")},
        {"style=font-family:SPIonic", "style=\"font-family:Gentium\""},
        {"ga/r", greekRefs("ga/r")},
        {"12pt/14pt SPIonic", "12pt/14pt Gentium"},
        {"kai/", greekRefs("kai/")}},
       kLogos + ' ' + greek(QStringLiteral("ga/r")) + ' ' + greek(QStringLiteral("kai/")), 3},
      {"nested elements inherit the font, unless they set another",
       "<!DOCTYPE html><div style=\"font-family:SPIonic\"><p>lo/goj <i>kai/</i></p><p style=\"font-family:Arial\">lo/goj</p></div><p>lo/goj</p>",
       "windows-1252",
       {{"SPIonic", "Gentium"}, {"lo/goj ", greekRefs("lo/goj ")}, {"kai/", greekRefs("kai/")}},
       greek(QStringLiteral("lo/goj ")) + greek(QStringLiteral("kai/")) + "lo/goj" + "lo/goj", 2},
      {"marks attach across inline elements, never across a block or a line break",
       "<meta charset=utf-8><body style=\"font-family:SPIonic\"><p><b>lo</b>/goj</p><p>lo</p><p>/goj</p><p>lo<br>/goj</p></body>", "UTF-8",
       {{"SPIonic", "Gentium"},
        {"<b>lo</b>/goj", "<b>λό</b>γος"},
        {"lo", greek8("lo")},
        {"/goj", greek8("/goj")},
        {"lo<br>/goj", greek8("lo") + "<br>" + greek8("/goj")}},
       kLogos + greek(QStringLiteral("lo")) + greek(QStringLiteral("/goj")) + greek(QStringLiteral("lo")) + u'\n' +
           greek(QStringLiteral("/goj")),
       6},
      {"character references are the characters they stand for",
       "<!DOCTYPE html><meta charset=utf-8><p><font face=SPIonic>a&lt; lo&#x2F;goj &#xF06C;&#111; e&amp;</font></p>", "UTF-8",
       {{"face=SPIonic", "face=\"Gentium\""}, {"a&lt; lo&#x2F;goj &#xF06C;&#111; e&amp;", greek8("a< lo/goj lo e&")}},
       greek(QStringLiteral("a< lo/goj lo e&")), 1},
      {"windows-1252 without a declaration: Greek as references, the rest as it was",
       "<html><body><p>caf\xE9 \x93<font face=\"SPIonic\">lo/goj ></font>\x94</p></body></html>", "windows-1252",
       {{"SPIonic", "Gentium"}, {"lo/goj >", greekRefs("lo/goj >")}},
       QStringLiteral(u"café “") + greek(QStringLiteral("lo/goj >")) + QStringLiteral(u"”"), 1},
      {"UTF-8 by its meta charset", "<html><head><meta charset=\"utf-8\"></head><body><p>caf\xC3\xA9 <font face=SPIonic>lo/goj</font></p></body></html>",
       "UTF-8", {{"face=SPIonic", "face=\"Gentium\""}, {"lo/goj", kLogos.toUtf8()}}, QStringLiteral(u"café ") + kLogos, 1},
      {"ISO-8859-7 by http-equiv: letters it has as bytes, the others as references",
       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-7\"></head>"
       "<body><p>\xE1 <font face=SPIonic>lo/goj h)=n</font></p></body></html>",
       "ISO-8859-7", {{"face=SPIonic", "face=\"Gentium\""}, {"lo/goj h)=n", "\xEB\xFC\xE3\xEF\xF2 &#x1F26;\xED"}},
       QStringLiteral(u"α ") + greek(QStringLiteral("lo/goj h)=n")), 1},
      {"UTF-16 by its byte-order mark", utf16le("<html><body><p><font face=\"SPIonic\">lo/goj</font></p></body></html>"), "UTF-16LE",
       {{utf16le("SPIonic").mid(2), utf16le("Gentium").mid(2)}, {utf16le("lo/goj").mid(2), utf16le(kLogos.toUtf8()).mid(2)}}, kLogos, 1},
      {"style sheet rules by type, class and id, with !important", styleSheet, "UTF-8",
       {{"SPIonic, serif", "Gentium, serif"},
        {"\"SPIonic\"", "\"Gentium\""},
        {"span { font-family: SPIonic }", "span { font-family: Gentium }"},
        {">lo/goj<", ">" + kLogos.toUtf8() + "<"},
        {"ga/r", greek8("ga/r")},
        {"kai/", greek8("kai/")},
        {"de/", greek8("de/")}},
       kLogos + greek(QStringLiteral("ga/r")) + greek(QStringLiteral("kai/")) + greek(QStringLiteral("de/")) + " de/lo/goj", 4},
      {"comments, attributes and scripts stay, and an image is a boundary",
       "<!DOCTYPE html><p style=\"font-family:SPIonic\">lo<!-- lo/goj --><img alt=\"lo/goj\" title=\"lo/goj\">/goj<script>lo/goj</script></p>",
       "windows-1252", {{"SPIonic", "Gentium"}, {"lo<!--", greekRefs("lo") + "<!--"}, {">/goj<script>", ">" + greekRefs("/goj") + "<script>"}},
       greek(QStringLiteral("lo")) + greek(QStringLiteral("/goj")), 2},
      {"XHTML stays well-formed XML", xhtml, "UTF-8", {{"SPIonic", "Gentium"}, {"a&amp; b&lt;", greek8("a& b<")}},
       greek(QStringLiteral("a& b<")) + "\nx", 1},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.what);
    const DocumentOutcome o = convertDocumentBytes(c.page, kFont);
    // A failure here ends the whole test, not just this case, since an outcome with an error has
    // no bytes worth comparing.
    ASSERT_EQ(o.error, QString());
    EXPECT_EQ(o.runs, c.runs);
    EXPECT_EQ(o.parts, QStringList{QStringLiteral("the document")});
    EXPECT_EQ(o.bytes, changed(c.page, c.changes)) << o.bytes.toStdString();
    EXPECT_EQ(bodyText(o.bytes, c.encoding), c.reads);
    // bodyText() reads with the forgiving HTML parser, which would not notice broken XML, so XHTML
    // gets a strict check as well.
    if (c.page.startsWith("<?xml")) {
      EXPECT_TRUE(wellFormed(o.bytes));
    }
    // Converted, it has no SPIonic left.
    const DocumentOutcome again = convertDocumentBytes(o.bytes, kFont);
    // Greek still under the old font name would be taken for SPIonic and converted twice. A name
    // that sets no text, as in @font-face, may remain: it gives no run.
    EXPECT_EQ(again.error, QString());
    EXPECT_EQ(again.runs, 0);
  }
}

TEST(HtmlPages, APageWithNoSpionicTextIsLeftAsItWas) {
  // A string in a script sets no font, and a title is not body text. In the third page no </style>
  // follows, so the paragraph is still style sheet text and there is no element to convert. The
  // last rule uses a child combinator: its text stays, but the user is told, with the selector as
  // the snippet.
  const struct {
    const char* what;
    QByteArray page;
    int warnings;
  } cases[] = {
      {"Latin only", "<!DOCTYPE html><html><body><p style=\"font-family: Arial\">lo/goj</p><script>var f = 'SPIonic';</script></body></html>", 0},
      {"SPIonic only in the head's title", "<html><head><title style=\"font-family:SPIonic\">lo/goj</title></head><body></body></html>", 0},
      {"an unfinished style sheet holds the rest", "<html><head><style>@media print { .g { font-family: SPIonic }</head><body><p class=g>lo/goj</p>", 0},
      {"SPIonic only by a rule this converter does not apply",
       "<!DOCTYPE html><style>div > p { font-family: SPIonic }</style><div><p>lo/goj</p></div>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DocumentOutcome o = convertDocumentBytes(c.page, kFont);
    ASSERT_EQ(o.error, QString());
    EXPECT_EQ(o.runs, 0);
    // Finding nothing to convert is a success: the page comes back whole with no parts listed. A
    // refusal differs by having an error and empty bytes.
    EXPECT_EQ(o.bytes, c.page);
    EXPECT_TRUE(o.parts.isEmpty());
    EXPECT_EQ(o.warningCount, c.warnings);
    if (c.warnings) {
      EXPECT_EQ(o.warnings.at(0).snippet, QStringLiteral("div > p"));
    }
  }
}

TEST(HtmlPages, BrokenAndHostilePagesAreRefusedWithAReason) {
  DocumentLimits small;
  // The 200 letters in the last page alone go past this limit; the other cases run with the
  // default limits.
  small.partSize = 100;
  // The defaults let a case give only what it varies. The page with a NUL is joined from pieces
  // because a plain literal would end at that byte when made into a QByteArray. The font name in
  // the fifth case holds a quote and a comma.
  const struct {
    const char* what;
    QByteArray page;
    const char* error;  // a part of the reason
    QString font = kFont;
    DocumentLimits limits = {};
  } cases[] = {
      {"an encoding this program does not read", "<html><head><meta charset=\"Shift_JIS\"></head><body></body></html>",
       "written in Shift_JIS (by its meta element), an encoding this program does not read"},
      {"bytes that are not the encoding declared", "<html><head><meta charset=utf-8></head><body>\xFF</body></html>", "not valid UTF-8"},
      {"a NUL", QByteArray("<html><body><p style=\"font-family:SPIonic\">lo") + '\0' + "goj</p></body></html>", "NUL"},
      {"markup the parser and the scan read apart", "<html><body><p style=\"font-family:SPIonic\">lo</ >goj</p></body></html>",
       "markup around line 1 is too broken"},
      {"a font name no page can hold", "<html><body><font face=SPIonic>lo/goj</font></body></html>", "cannot be written into an HTML page",
       QStringLiteral("Bad\", Font")},
      {"a page beyond the limits", "<html><body><font face=SPIonic>" + QByteArray(200, 'a') + "</font></body></html>", "refused", kFont, small},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DocumentOutcome o = convertDocumentBytes(c.page, c.font, c.limits);
    // Only a part of the reason is compared, so the wording around it may change.
    EXPECT_TRUE(o.error.contains(QLatin1String(c.error))) << o.error.toStdString();
    EXPECT_TRUE(o.bytes.isEmpty());
  }
}

TEST(HtmlPages, DeepAndUnfinishedMarkupConverts) {
  // The font is set outside 100000 nested spans and has to reach the text inside them. Code that
  // recursed once per element would need as many stack frames, bodyText() included, so this page
  // is checked by its bytes alone.
  const QByteArray deep = "<html><body><p style=\"font-family:SPIonic\">" + QByteArray("<span>").repeated(100000) + "lo/goj" +
                          QByteArray("</span>").repeated(100000) + "</p></body></html>";
  const DocumentOutcome d = convertDocumentBytes(deep, kFont);
  ASSERT_EQ(d.error, QString());
  EXPECT_EQ(d.bytes, changed(deep, {{"SPIonic", "Gentium"}, {"lo/goj", greekRefs("lo/goj")}}));

  // An unclosed comment runs to the end of the page, so its ga/r stays while the text before it
  // converts. The missing end tags must not be added.
  const QByteArray open = "<html><body><p style=\"font-family:SPIonic\">lo/goj <!-- ga/r";
  const DocumentOutcome u = convertDocumentBytes(open, kFont);
  ASSERT_EQ(u.error, QString());
  EXPECT_EQ(u.bytes, changed(open, {{"SPIonic", "Gentium"}, {"lo/goj ", greekRefs("lo/goj ")}}));
}

// The random tests seed case n with this value plus n and print the sum. Given back in
// DOVETTA_SEED, that number makes the failing case the first one, n = 0. Text that is not a number
// makes std::stoul throw, which fails the test.
std::uint32_t firstSeed() {
  const char* s = std::getenv("DOVETTA_SEED");
  return s ? static_cast<std::uint32_t>(std::stoul(s)) : 20260412u;
}

// A passage cut into inline elements, references and comments at random
// places reads, converted, exactly as text mode reads it whole.
TEST(HtmlPages, APassageCutIntoInlineElementsReadsAsText) {
  // Holds SPIonic's own <, > and &, which need care in HTML, besides letters and marks. It must
  // stay ASCII, as the loop below writes each character as a single byte.
  const QString passage = QStringLiteral(
      "0En a)rxh=| h)=n o( lo/goj, kai\\ o( lo/goj h)=n pro\\j to\\n qeo/n. mh=nin a)/eide qea\\ Phlhi+a/dew "
      "0Axilh=oj, h(\\ muri/' 0Axaioi=j a)/lge' e)/qhke. a< e> i& w|");
  const std::uint32_t seed = firstSeed();
  for (std::uint32_t n = 0; n < 200; ++n) {
    // A new generator for each case lets it be repeated without the cases before it. Adding,
    // removing or moving a draw changes the pages that known seeds stand for.
    std::mt19937 rng(seed + n);
    SCOPED_TRACE(testing::Message() << "DOVETTA_SEED=" << seed + n);
    // Half the pages have no declaration, so their Greek must come out as references; the others
    // declare UTF-8 and get the letters themselves.
    const bool windows1252 = std::bernoulli_distribution(0.5)(rng);
    QByteArray body;
    std::uniform_int_distribution<int> piece(0, 9);
    for (const QChar ch : passage) {
      // About four characters in ten get something in front. The tags need not balance: </b> can
      // come with nothing open, and the spans are never closed. They are all inline, so none of
      // them may part a mark from its letter.
      switch (piece(rng)) {
        case 0: body += "<b>"; break;
        case 1: body += "</b>"; break;
        case 2: body += "<span class=x>"; break;
        case 3: body += "<!-- c -->"; break;
        default: break;
      }
      // A bare < or & could start markup and is always escaped, while > is valid in text either
      // way, so both forms are tried. About one in twenty of the other characters becomes a
      // decimal reference: / is &#47;.
      if (ch == u'<') body += "&lt;";
      else if (ch == u'>') body += std::bernoulli_distribution(0.5)(rng) ? "&gt;" : ">";
      else if (ch == u'&') body += "&amp;";
      else if (std::bernoulli_distribution(0.05)(rng)) body += "&#" + QByteArray::number(ch.unicode()) + ';';
      else body += QByteArray(1, static_cast<char>(ch.unicode()));
    }
    const QByteArray page = QByteArray(windows1252 ? "" : "<meta charset=utf-8>") + "<html><body><p style=\"font-family:SPIonic\">" +
                            body + "</p></body></html>";
    const DocumentOutcome o = convertDocumentBytes(page, kFont);
    ASSERT_EQ(o.error, QString()) << page.toStdString();
    // Compared with the passage converted in one go: an accent cut off from its vowel, as in
    // o<b>/, has to join it just as in o/.
    EXPECT_EQ(bodyText(o.bytes, windows1252 ? "windows-1252" : "UTF-8"), greek(passage)) << page.toStdString();
  }
}

// Markup characters put anywhere into a page: each result is a reason, or
// a page that the parser reads and that has no SPIonic left.
TEST(HtmlPages, APageWithMarkupThrownInIsConvertedOrRefused) {
  // Sets the font in three ways, by a rule, a face attribute and a single-quoted style attribute,
  // so a stray character can break any of them.
  const QByteArray page = "<!DOCTYPE html><html><head><style>.g { font-family: SPIonic }</style></head><body>"
                          "<p class=g>lo/goj <b>ga/r</b> &amp; a&lt;</p><p><font face=\"SPIonic\">h)=n</font> Latin</p>"
                          "<p style='font-family: SPIonic'>kai/<br>o( lo/goj</p></body></html>";
  // Mostly characters that open, close or quote markup; the x can turn a tag, attribute or font
  // name into another one.
  const QByteArray marks = "<>&\"'/=;#! -x";
  const std::uint32_t seed = firstSeed();
  int converted = 0;
  for (std::uint32_t n = 0; n < 300; ++n) {
    std::mt19937 rng(seed + n);
    SCOPED_TRACE(testing::Message() << "DOVETTA_SEED=" << seed + n);
    QByteArray broken = page;
    // The size is read again on each turn, since the page grows, and includes the place after the
    // last byte. Both bounds of the distribution are inclusive, hence size() - 1 for the index
    // into the marks.
    for (int k = std::uniform_int_distribution<int>(1, 4)(rng); k > 0; --k)
      broken.insert(std::uniform_int_distribution<qsizetype>(0, broken.size())(rng),
                    marks[std::uniform_int_distribution<qsizetype>(0, marks.size() - 1)(rng)]);
    const DocumentOutcome o = convertDocumentBytes(broken, kFont);
    // A refusal is a proper result here, as long as no half-converted page comes with it.
    if (!o.error.isEmpty()) {
      EXPECT_TRUE(o.bytes.isEmpty());
      continue;
    }
    ++converted;
    EXPECT_NE(bodyText(o.bytes, "windows-1252"), QStringLiteral("<not read>"));
    EXPECT_EQ(convertDocumentBytes(o.bytes, kFont).runs, 0) << broken.toStdString();
  }
  // Without this bound, a converter that refused every page would pass the loop above.
  EXPECT_GT(converted, 200) << "most such pages convert";
}

TEST(HtmlPages, PagesAreKnownByContentAndKeepTheirExtension) {
  QTemporaryDir dir;
  // An HTML page may begin with a byte-order mark, blank space, a comment or an XML declaration,
  // or have no extension. A leading < is not enough: <paragraph> is no HTML element, and in <a)/
  // the sign is a SPIonic mark before a letter.
  const struct {
    const char* name;
    QByteArray content;
    DocumentKind kind;
  } cases[] = {
      {"page.html", "<!DOCTYPE html><html></html>", DocumentKind::html},
      {"saved.HTM", "\xEF\xBB\xBF\n<!-- saved from url=(0022)http://example.org -->\n<HTML><BODY></BODY></HTML>", DocumentKind::html},
      {"fragment.htm", "  <p><font face=SPIonic>lo/goj</font></p>", DocumentKind::html},
      {"page.xhtml", "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"/>", DocumentKind::html},
      {"noname", "<html><body></body></html>", DocumentKind::html},
      {"notes.txt", "<paragraph> lo/goj", DocumentKind::text},
      {"macron.txt", "<a)/ lo/goj", DocumentKind::text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.content);
    // Closing writes out what QFile still buffers, so documentKind() finds the content on disk.
    f.close();
    EXPECT_EQ(documentKind(path), c.kind);
    if (c.kind == DocumentKind::html) {
      // The extension is kept but put in lower case: saved.HTM becomes saved-unicode.htm. Without
      // one no dot is added: noname becomes noname-unicode.
      EXPECT_EQ(QFileInfo(convertedDocumentPath(path)).fileName(),
                QFileInfo(path).completeBaseName() + QStringLiteral("-unicode") +
                    (QFileInfo(path).suffix().isEmpty() ? QString() : u'.' + QFileInfo(path).suffix().toLower()));
    }
  }
  // No file is made for these two names, so the extension alone has to decide.
  EXPECT_EQ(documentKindByName(QStringLiteral("a.htm")), DocumentKind::html);
  EXPECT_EQ(documentKindByName(QStringLiteral("a.xhtml")), DocumentKind::html);
}

}  // namespace
}  // namespace dovetta::documents
