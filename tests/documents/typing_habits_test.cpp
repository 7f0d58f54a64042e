// SPDX-License-Identifier: MIT
// Typing habits read in documents as in text: an elision typed as a
// breathing and quotation marks typed as the dieresis, across the runs of a
// paragraph, with notes in the paragraph's place; kept as typed on request.
#include <gtest/gtest.h>

#include "documents/documents.h"
#include "document_support.h"

namespace dovetta::documents {
namespace {

using namespace docs;

QByteArray spionicRun(const QByteArray& text) {
  return R"(<w:r><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/></w:rPr><w:t xml:space="preserve">)" + text + "</w:t></w:r>";
}

TEST(TypingHabits, ReadInADocumentWithNotes) {
  // The breathing in a run of its own, as an editor splits a word it has
  // corrected; the quotes around a word in bold.
  const QByteArray body = "<w:p>" + spionicRun("a)ll") + spionicRun(") e)gw/") + "</w:p><w:p>" + spionicRun("e)/fh ") +
                          R"(<w:r><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/><w:b/></w:rPr><w:t>"kalw=j"</w:t></w:r>)" +
                          "</w:p>";
  const QByteArray package = wordPackage(wordDocument(body));

  const DocumentOutcome read = convertDocumentBytes(package, kDefaultFont);
  ASSERT_EQ(read.error, QString());
  EXPECT_EQ(wordParagraphs(member(unzip(read.bytes), QStringLiteral("word/document.xml"))),
            (QStringList{QStringLiteral("ἀλλ’ ἐγώ"), QStringLiteral("ἔφη “καλῶς”")}));
  EXPECT_EQ(read.noteCount, 3);
  EXPECT_EQ(read.warningCount, 0);
  ASSERT_EQ(read.warnings.size(), 3u);
  EXPECT_EQ(read.warnings[0].line(QStringLiteral("x.docx")),
            QStringLiteral("x.docx: part word/document.xml, paragraph 1: note: read as elision, near \"ἀλλ’ ἐγώ\""));
  EXPECT_EQ(read.warnings[2].paragraph, 2);
  EXPECT_EQ(read.warnings[2].message, QStringLiteral("read as quotation mark"));

  const DocumentOutcome typed = convertDocumentBytes(package, kDefaultFont, {}, convert::Options{.asTyped = true});
  ASSERT_EQ(typed.error, QString());
  EXPECT_EQ(wordParagraphs(member(unzip(typed.bytes), QStringLiteral("word/document.xml"))),
            (QStringList{QStringLiteral("ἀλλ̓ ἐγώ"), QStringLiteral("ἔφη ¨καλῶς̈")}));
  EXPECT_EQ(typed.noteCount, 0);
  EXPECT_EQ(typed.warningCount, 1) << "the quote that belongs to no letter, as before";
}

TEST(TypingHabits, NotesPastTheFirstAreCounted) {
  QByteArray body;
  for (int i = 0; i < 30; ++i) body += "<w:p>" + spionicRun("a)ll) d)") + "</w:p>";
  const DocumentOutcome o = convertDocumentBytes(wordPackage(wordDocument(body)), kDefaultFont);
  ASSERT_EQ(o.error, QString());
  EXPECT_EQ(o.noteCount, 60);
  EXPECT_EQ(o.warnings.size(), convert::kKeptWarnings);
  EXPECT_EQ(o.restLines(QStringLiteral("x.docx")), QStringList{QStringLiteral("x.docx: 40 more notes not shown")});
}

}  // namespace
}  // namespace dovetta::documents
