// SPDX-License-Identifier: MIT
// The paragraph model against text mode: a passage of real Greek typed in
// SPIonic, cut into runs at random places (inside mark runs and around
// blanks too), with random boundaries between them, converted as a
// document, reads exactly as text mode reads the same text with each
// boundary as what it shows. A failure names its seed; DOVETTA_SEED runs
// from another one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "documents/documents.h"
#include "document_support.h"

namespace dovetta::documents {
namespace {

using namespace docs;

const QString kPassage = QStringLiteral(
    "0En a)rxh=| h)=n o( lo/goj, kai\\ o( lo/goj h)=n pro\\j to\\n qeo/n, kai\\ qeo\\j h)=n o( lo/goj. "
    "ou(/twj ga\\r h)ga/phsen o( qeo\\j to\\n ko/smon, w(/ste to\\n ui(o\\n to\\n monogenh= e)/dwken. "
    "mh=nin a)/eide qea\\ Phlhi+a/dew 0Axilh=oj ou)lome/nhn, h(\\ muri/' 0Axaioi=j a)/lge' e)/qhke.");

std::uint32_t firstSeed() {
  const char* s = std::getenv("DOVETTA_SEED");
  return s ? static_cast<std::uint32_t>(std::stoul(s)) : 20261218u;
}

QString escaped(const QString& s) { return s.toHtmlEscaped(); }

// One random paragraph: its pieces of SPIonic text and the boundaries
// between them, each boundary given as what it shows in text mode and as
// what the reading of the document shows for it.
struct Boundary {
  char32_t shows;
  QString reads;
  int kind;
};
struct Case {
  std::vector<QString> runs;
  std::vector<std::optional<Boundary>> after;  // after each run
};

Case randomCase(std::mt19937& rng) {
  std::uniform_int_distribution<qsizetype> start(0, kPassage.size() - 2);
  const qsizetype from = start(rng);
  const qsizetype length = std::min<qsizetype>(kPassage.size() - from, std::uniform_int_distribution<qsizetype>(1, 70)(rng));
  const QString text = kPassage.mid(from, length);
  std::bernoulli_distribution cut(0.3), bound(0.3);
  std::uniform_int_distribution<int> kind(0, 3);
  Case c;
  QString run;
  auto close = [&](bool last) {
    c.runs.push_back(run);
    run.clear();
    std::optional<Boundary> b;
    if (!last && bound(rng)) {
      switch (kind(rng)) {
        case 0: b = Boundary{U'\n', QStringLiteral("\n"), 0}; break;
        case 1: b = Boundary{U'\t', QStringLiteral("\t"), 1}; break;
        case 2: b = Boundary{U'\uFFFC', QStringLiteral("[fn]"), 2}; break;
        default: b = Boundary{U'\uFFFC', QStringLiteral("[latin:x]"), 3}; break;
      }
    }
    c.after.push_back(b);
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    run += text[i];
    if (i + 1 < text.size() && cut(rng)) close(false);
  }
  close(true);
  return c;
}

// Text mode's reading of the case, with each boundary as it reads.
QString expected(const Case& c) {
  std::u32string joined;
  std::vector<QString> reads;
  for (std::size_t i = 0; i < c.runs.size(); ++i) {
    joined += c.runs[i].toStdU32String();
    if (c.after[i]) {
      joined += c.after[i]->shows;
      if (c.after[i]->shows == U'\uFFFC') reads.push_back(c.after[i]->reads);
    }
  }
  QString out = QString::fromStdString(convert::fromSpionic(joined).text);
  for (const QString& r : reads) out.replace(out.indexOf(QChar(0xFFFC)), 1, r);
  return out;
}

QString describe(const Case& c) {
  QString d;
  for (std::size_t i = 0; i < c.runs.size(); ++i) {
    d += u'[' + c.runs[i] + u']';
    if (c.after[i]) d += QStringLiteral("<%1>").arg(c.after[i]->kind);
  }
  return d;
}

QByteArray asWord(const Case& c, std::mt19937& rng) {
  std::bernoulli_distribution styled(0.3);
  QByteArray body = "<w:p>";
  for (std::size_t i = 0; i < c.runs.size(); ++i) {
    const QString& t = c.runs[i];
    const bool edge = !t.isEmpty() && (t.front() == u' ' || t.back() == u' ');
    body += styled(rng) ? R"(<w:r><w:rPr><w:rStyle w:val="Greek"/></w:rPr>)" : R"(<w:r><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/></w:rPr>)";
    body += (edge ? QByteArray(R"(<w:t xml:space="preserve">)") : QByteArray("<w:t>")) + escaped(t).toUtf8() + "</w:t>";
    if (c.after[i] && c.after[i]->kind == 0) body += "<w:br/>";
    if (c.after[i] && c.after[i]->kind == 1) body += "<w:tab/>";
    body += "</w:r>";
    if (c.after[i] && c.after[i]->kind == 2) body += R"(<w:r><w:rPr><w:rStyle w:val="Greek"/></w:rPr><w:footnoteReference w:id="1"/></w:r>)";
    if (c.after[i] && c.after[i]->kind == 3) body += R"(<w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial"/></w:rPr><w:t>x</w:t></w:r>)";
  }
  return wordPackage(wordDocument(body + "</w:p>"));
}

QByteArray asOdf(const Case& c) {
  QByteArray body = "<text:p>";
  for (std::size_t i = 0; i < c.runs.size(); ++i) {
    body += R"(<text:span text:style-name="T1">)" + escaped(c.runs[i]).toUtf8();
    if (c.after[i] && c.after[i]->kind == 0) body += "<text:line-break/>";
    if (c.after[i] && c.after[i]->kind == 1) body += "<text:tab/>";
    if (c.after[i] && c.after[i]->kind == 2)
      body += R"(<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>fn</text:p></text:note-body></text:note>)";
    body += "</text:span>";
    if (c.after[i] && c.after[i]->kind == 3) body += R"(<text:span text:style-name="L1">x</text:span>)";
  }
  return odfPackage(odfContent(body + "</text:p>"));
}

// The first paragraph of content.xml as it reads: converted text, Latin
// spans as [latin:…], notes as [fn].
QString odfFirstParagraph(const QByteArray& xml) {
  QXmlStreamReader r(xml);
  QString out;
  std::vector<QString> styles;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == u"span") styles.push_back(r.attributes().value(QStringLiteral("text:style-name")).toString());
    else if (r.isEndElement() && r.name() == u"span") styles.pop_back();
    else if (r.isStartElement() && r.name() == u"note") {
      out += QStringLiteral("[fn]");
      r.skipCurrentElement();
    } else if (r.isStartElement() && r.name() == u"line-break") out += u'\n';
    else if (r.isStartElement() && r.name() == u"tab") out += u'\t';
    else if (r.isCharacters() && !styles.empty())
      out += styles.back() == u"L1" ? QStringLiteral("[latin:%1]").arg(r.text()) : r.text().toString();
    else if (r.isEndElement() && r.name() == u"p") break;
  }
  return out;
}

TEST(ParagraphModel, ThousandsOfRandomDocumentsReadAsTextMode) {
  const std::uint32_t first = firstSeed();
  for (std::uint32_t seed = first; seed < first + 2000; ++seed) {
    std::mt19937 rng(seed);
    const Case c = randomCase(rng);
    const QString want = expected(c);
    const DocumentOutcome word = convertDocumentBytes(asWord(c, rng), QStringLiteral("Gentium"));
    ASSERT_EQ(word.error, QString()) << "seed " << seed;
    const QStringList read = wordParagraphs(member(unzip(word.bytes), QStringLiteral("word/document.xml")));
    ASSERT_EQ(read.size(), 1) << "seed " << seed;
    ASSERT_EQ(read[0], want) << "seed " << seed << ", .docx: " << describe(c).toStdString();

    const DocumentOutcome odf = convertDocumentBytes(asOdf(c), QStringLiteral("Gentium"));
    ASSERT_EQ(odf.error, QString()) << "seed " << seed;
    ASSERT_EQ(odfFirstParagraph(member(unzip(odf.bytes), QStringLiteral("content.xml"))), want)
        << "seed " << seed << ", .odt: " << describe(c).toStdString();
  }
}

}  // namespace
}  // namespace dovetta::documents
