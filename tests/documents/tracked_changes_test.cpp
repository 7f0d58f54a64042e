// SPDX-License-Identifier: MIT
// Tracked changes that touch a mark: each reading of the paragraph (all
// changes accepted, all rejected) converts as text mode converts that
// reading, and a letter whose mark was changed is inside the change. A
// Word document as Word writes its changes, read with its changes accepted
// and rejected. Then the documents LibreOffice made, and that one, converted
// and read back through LibreOffice with all changes accepted and with all
// rejected (python3-uno; skipped without it).
#include <gtest/gtest.h>

#include <set>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "documents/documents.h"
#include "documents/paragraph.h"
#include "document_support.h"

namespace dovetta::documents {
namespace {

using namespace docs;

struct Unit {
  const char* spionic;
  Change change;
};
constexpr Change N = Change::none, I = Change::inserted, D = Change::deleted;

// What a reader shows of a converted paragraph: the units in the reading,
// a split unit as the reading takes it.
QString reading(const std::vector<Unit>& units, const Paragraph::Result& r, Change leftOut) {
  QString out;
  auto split = r.splits.begin();
  for (std::size_t u = 0; u < units.size(); ++u) {
    if (units[u].change == leftOut) continue;
    if (split != r.splits.end() && split->unit == static_cast<int>(u)) {
      out += split->before + (leftOut == D ? split->added : split->removed) + split->after;
      ++split;
    } else {
      out += r.units[u];
    }
  }
  return out;
}

TEST(TrackedChanges, EachReadingConvertsAsOneTextAndAChangedMarkTakesItsLetter) {
  const struct {
    const char* what;
    std::vector<Unit> units;
    std::vector<const char*> spionicOut;  // what text mode makes each unit, as its reading holds it
    const char* removed;                  // a split's new deletion and insertion, if any
    const char* added;
  } cases[] = {
      {"an accent corrected", {{"lo", N}, {"\\", D}, {"/", I}, {"goj", N}}, {"l", "o\\", "o/", "goj"}, nullptr, nullptr},
      {"an accent added", {{"lo", N}, {"/", I}, {"goj", N}}, {"l", "o/", "goj"}, "o", ""},
      {"an accent taken away", {{"lo", N}, {"/", D}, {"goj", N}}, {"lo", "o/", "goj"}, "", "o"},
      {"a breathing changed before a capital", {{")", D}, {"(", I}, {"Omhroj", N}}, {")O", "(O", "mhroj"}, nullptr, nullptr},
      {"a breathing added before a capital", {{"kai\\ ", N}, {"(", I}, {"Omhroj", N}}, {"kai\\ ", "(O", "mhroj"}, "O", ""},
      {"a word deleted, a word inserted", {{"kai\\ ", D}, {"lo/goj", N}, {" e)/pea", I}}, {"kai\\ ", "lo/goj", " e)/pea"}, nullptr, nullptr},
      {"a whole paragraph inserted", {{"lo/goj", I}}, {"lo/goj"}, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Paragraph p;
    QString now, before;
    for (const Unit& u : c.units) {
      p.add(QString::fromLatin1(u.spionic), u.change);
      if (u.change != D) now += QString::fromLatin1(u.spionic);
      if (u.change != I) before += QString::fromLatin1(u.spionic);
    }
    const Paragraph::Result r = p.convert();
    EXPECT_EQ(reading(c.units, r, D), greek(now));
    EXPECT_EQ(reading(c.units, r, I), greek(before));
    EXPECT_EQ(r.warningCount, 0);
    ASSERT_EQ(r.splits.size(), c.removed ? 1u : 0u);
    for (std::size_t u = 0; u < c.units.size(); ++u) {
      if (!r.splits.empty() && r.splits[0].unit == static_cast<int>(u)) continue;
      EXPECT_EQ(r.units[u], greek(QString::fromLatin1(c.spionicOut[u]))) << "unit " << u;
    }
    if (!c.removed) continue;
    const Paragraph::Split& s = r.splits[0];
    EXPECT_EQ(s.removed, greek(QString::fromLatin1(c.removed)));
    EXPECT_EQ(s.added, greek(QString::fromLatin1(c.added)));
    EXPECT_NE(c.units[static_cast<std::size_t>(s.with)].change, N) << "the change it belongs with";
  }
}

// The deleted text's warnings count, once, at their place in the paragraph.
TEST(TrackedChanges, WarningsOfEitherReadingCountOnce) {
  Paragraph p;
  p.add(QStringLiteral("lo"));
  p.add(QStringLiteral(" \\"), D);          // a mark alone
  p.add(QStringLiteral("/goj \u00e9"), I);  // a character the font lacks
  const Paragraph::Result r = p.convert();
  ASSERT_EQ(r.warningCount, 2);
  ASSERT_EQ(r.warnings.size(), 2u);
  EXPECT_EQ(r.warnings[0].column, 4);   // in the deleted text
  EXPECT_EQ(r.warnings[1].column, 10);  // in the inserted text
}

// Word's way with tracked changes: each change a w:ins or w:del of whole
// runs with its id, author and date, the runs cut where a change starts or
// ends; a move a w:moveFrom and a w:moveTo inside named ranges. Each
// paragraph by another hand, and the ids not in order, as after editing.
QByteArray wordRun(const QByteArray& text, const QByteArray& t = "w:t", const QByteArray& more = {}) {
  const QByteArray preserve = text.startsWith(' ') || text.endsWith(' ') ? R"( xml:space="preserve")" : "";
  return R"(<w:r w:rsidR="00C51A2E"><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/>)" + more + "</w:rPr><" + t + preserve + ">" +
         text + "</" + t + "></w:r>";
}
QByteArray wordChange(const char* kind, int id, int hand, const QByteArray& runs) {
  return QByteArray("<w:") + kind + R"( w:id=")" + QByteArray::number(id) + R"(" w:author="Hand )" + QByteArray::number(hand) +
         R"(" w:date="2024-05-0)" + QByteArray::number(hand) + R"(T09:14:00Z">)" + runs + "</w:" + kind + ">";
}
QByteArray ins(int id, int hand, const QByteArray& text) { return wordChange("ins", id, hand, wordRun(text)); }
QByteArray del(int id, int hand, const QByteArray& text) { return wordChange("del", id, hand, wordRun(text, "w:delText")); }
QByteArray wordTrackedChanges() {
  const QByteArray bold = R"(<w:b/><w:rPrChange w:id="40" w:author="Hand 1" w:date="2024-05-01T09:14:00Z"><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/></w:rPr></w:rPrChange>)";
  return wordDocument(
      "<w:p>" + wordRun("lo") + del(12, 1, "\\") + ins(3, 1, "/") + wordRun("goj") + "</w:p>"   // an accent corrected
      "<w:p>" + wordRun("lo", "w:t", bold) + ins(7, 2, "/") + wordRun("goj") + "</w:p>"              // an accent added, to a bold run
      "<w:p>" + wordRun("lo") + del(5, 3, "/") + wordRun("goj") + "</w:p>"                          // an accent taken away
      "<w:p>" + del(9, 4, "kai\\ ") + wordRun("lo/goj") + ins(2, 4, " e)/pea") + "</w:p>"          // a word deleted, a word inserted
      "<w:p>" + wordRun("kai\\ ") + ins(30, 5, "(") + wordRun("Omhroj") + "</w:p>"                  // a breathing added before a capital
      "<w:p>" + del(14, 6, ")") + ins(15, 6, "(") + wordRun("Omhroj") + "</w:p>"                    // a breathing changed before a capital
      R"(<w:p><w:bookmarkStart w:id="31" w:name="_GoBack"/><w:moveFromRangeStart w:id="20" w:author="Hand 7" w:date="2024-05-07T09:14:00Z" w:name="move1"/>)" +
      wordChange("moveFrom", 21, 7, wordRun("e)/pea ")) + R"(<w:moveFromRangeEnd w:id="20"/><w:bookmarkEnd w:id="31"/>)" + wordRun("kai\\ lo/goj") +
      "</w:p><w:p>" + wordRun("lo") + ins(33, 8, "/") + wordRun("goj ") +
      R"(<w:moveToRangeStart w:id="22" w:author="Hand 7" w:date="2024-05-07T09:14:00Z" w:name="move1"/>)" + wordChange("moveTo", 23, 7, wordRun("e)/pea")) +
      R"(<w:moveToRangeEnd w:id="22"/></w:p>)");
}

// Each paragraph of a WordprocessingML part with its changes accepted and
// rejected, with who made each change in it and the fonts of its text.
struct WordViews {
  QStringList accepted, rejected, hands;
  std::set<QString> fonts;
  std::vector<QString> ids;  // of changes, ranges and bookmarks, each once
};
WordViews wordViews(const QByteArray& xml) {
  WordViews v;
  QXmlStreamReader r(xml);
  int inserted = 0, deleted = 0;
  QString font;
  while (!r.atEnd()) {
    r.readNext();
    const QStringView name = r.name();
    const bool isIns = name == u"ins" || name == u"moveTo", isDel = name == u"del" || name == u"moveFrom";
    if (r.isEndElement()) {
      inserted -= isIns;
      deleted -= isDel;
      continue;
    }
    if (!r.isStartElement()) continue;
    const QString id = r.attributes().value(QLatin1String(kW), QStringLiteral("id")).toString();
    if (!id.isEmpty() && !name.endsWith(u"End")) v.ids.push_back(id);
    if (isIns || isDel) {
      inserted += isIns;
      deleted += isDel;
      const QXmlStreamAttributes a = r.attributes();
      v.hands.back() += QStringLiteral("%1@%2|").arg(a.value(QLatin1String(kW), QStringLiteral("author")),
                                                     a.value(QLatin1String(kW), QStringLiteral("date")));
    } else if (name == u"p") {
      v.accepted << QString();
      v.rejected << QString();
      v.hands << QString();
    } else if (name == u"r") {
      font.clear();
    } else if (name == u"rFonts") {
      font = r.attributes().value(QLatin1String(kW), QStringLiteral("ascii")).toString();
    } else if (name == u"rPrChange") {
      r.skipCurrentElement();
    } else if (name == u"t" || name == u"delText") {
      const QString t = r.readElementText();
      if (!t.isEmpty()) v.fonts.insert(font);
      if (!deleted) v.accepted.back() += t;
      if (!inserted) v.rejected.back() += t;
    }
  }
  return v;
}

TEST(TrackedChangesInWord, AMarkChangedAloneStaysInsideAChangeByTheSameHand) {
  const DocumentOutcome o = convertDocumentBytes(wordPackage(wordTrackedChanges()), QStringLiteral("Gentium"));
  ASSERT_EQ(o.error, QString());
  EXPECT_EQ(o.warningCount, 0);
  const WordViews before = wordViews(wordTrackedChanges());
  const QByteArray doc = member(unzip(o.bytes), QStringLiteral("word/document.xml"));
  ASSERT_TRUE(wellFormed(doc)) << doc.toStdString();
  const WordViews after = wordViews(doc);
  ASSERT_EQ(after.accepted.size(), before.accepted.size());
  for (qsizetype i = 0; i < before.accepted.size(); ++i) {
    SCOPED_TRACE(before.rejected[i].toStdString() + " -> " + before.accepted[i].toStdString());
    EXPECT_EQ(after.accepted[i], greek(before.accepted[i]));
    EXPECT_EQ(after.rejected[i], greek(before.rejected[i]));
    // A new change is by the hand of a change beside it.
    auto hands = [](const QString& all) {
      const QStringList l = all.split(u'|', Qt::SkipEmptyParts);
      return std::set<QString>(l.begin(), l.end());
    };
    EXPECT_EQ(hands(after.hands[i]), hands(before.hands[i]));
  }
  EXPECT_GT(after.hands.join(QString()).size(), before.hands.join(QString()).size()) << "the marks changed alone are changes of their own";
  EXPECT_EQ(after.fonts, std::set<QString>{QStringLiteral("Gentium")});
  std::set<QString> ids(after.ids.begin(), after.ids.end());
  EXPECT_EQ(ids.size(), after.ids.size()) << "every w:id once: " << doc.toStdString();
  // The bold run's letter, cut into changes, keeps its properties.
  EXPECT_TRUE(doc.contains(R"(<w:del w:id="41" w:author="Hand 2" w:date="2024-05-02T09:14:00Z"><w:r><w:rPr><w:rFonts w:ascii="Gentium" w:hAnsi="Gentium"/><w:b/><w:rPrChange w:id="42")"))
      << doc.toStdString();
}

// A python3 that has LibreOffice's uno module, or nothing.
std::optional<QString> pythonWithUno() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    QProcess p;
    p.start(QString::fromLatin1(python), {QStringLiteral("-c"), QStringLiteral("import uno")});
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return QString::fromLatin1(python);
  }
  return std::nullopt;
}

// Each document's paragraphs as LibreOffice shows them with its changes
// accepted and with them rejected.
struct Views {
  QStringList accepted, rejected;
};
std::map<QString, Views> readThroughLibreOffice(const QString& python, const QStringList& files, const QString& dir) {
  QProcess p;
  p.start(python, QStringList{QStringLiteral(DOVETTA_FIXTURES "/../libreoffice_changes.py"), dir + QStringLiteral("/profile"),
                              QStringLiteral("read")} + files);
  p.waitForFinished(180000);
  std::map<QString, Views> out;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    if (o.isEmpty()) continue;
    auto list = [&](const char* key) {
      QStringList l;
      for (const auto& v : o.value(QLatin1String(key)).toArray()) l << v.toString();
      return l;
    };
    out[o.value(QStringLiteral("file")).toString()] = {list("accepted"), list("rejected")};
  }
  return out;
}

TEST(TrackedChangesInLibreOffice, AcceptedAndRejectedReadAsTextModeReadsThem) {
  if (!libreOffice()) GTEST_SKIP() << "LibreOffice (soffice) is not on the PATH: apt-get install libreoffice-writer-nogui";
  const auto python = pythonWithUno();
  if (!python) GTEST_SKIP() << "no python3 with LibreOffice's uno: apt-get install python3-uno";
  QTemporaryDir dir;
  QFile word(dir.filePath(QStringLiteral("word-changes.docx")));
  ASSERT_TRUE(word.open(QIODevice::WriteOnly) && word.write(wordPackage(wordTrackedChanges())) > 0);
  word.close();
  // Each with its paragraphs.
  const std::map<QString, qsizetype> paragraphs = {{QStringLiteral(DOVETTA_FIXTURES "/tracked-changes.fodt"), 5},
                                                   {QStringLiteral(DOVETTA_FIXTURES "/saved/tracked-changes.odt"), 5},
                                                   {QStringLiteral(DOVETTA_FIXTURES "/saved/tracked-changes.docx"), 5},
                                                   {word.fileName(), 8}};
  QStringList inputs;
  for (const auto& [in, count] : paragraphs) inputs << in;
  QStringList files = inputs;
  for (const QString& in : inputs) {
    const QString out = dir.filePath(QFileInfo(in).completeBaseName() + QStringLiteral("-unicode.") + QFileInfo(in).suffix());
    const DocumentOutcome o = convertFile(in, out, QStringLiteral("Gentium"));
    ASSERT_EQ(o.error, QString()) << in.toStdString();
    EXPECT_EQ(o.warningCount, 0) << in.toStdString() << ": no mark is left alone";
    files << out;
  }
  const auto read = readThroughLibreOffice(*python, files, dir.path());
  for (const QString& in : inputs) {
    const QString name = QFileInfo(in).fileName();
    const QString converted = QFileInfo(in).completeBaseName() + QStringLiteral("-unicode.") + QFileInfo(in).suffix();
    ASSERT_TRUE(read.count(name) && read.count(converted)) << name.toStdString() << " not read through LibreOffice";
    const Views& before = read.at(name);
    ASSERT_EQ(before.accepted.size(), paragraphs.at(in)) << name.toStdString();
    Views expected;
    for (const QString& l : before.accepted) expected.accepted << greek(l);
    for (const QString& l : before.rejected) expected.rejected << greek(l);
    EXPECT_EQ(read.at(converted).accepted, expected.accepted) << converted.toStdString();
    EXPECT_EQ(read.at(converted).rejected, expected.rejected) << converted.toStdString();
  }
}

}  // namespace
}  // namespace dovetta::documents
