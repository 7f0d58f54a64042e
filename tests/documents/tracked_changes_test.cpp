// SPDX-License-Identifier: MIT
// Tracked changes that touch a mark: each reading of the paragraph (all
// changes accepted, all rejected) converts as text mode converts that
// reading, and a letter whose mark was changed is inside the change. Then
// the documents LibreOffice made, converted and read back through
// LibreOffice with all changes accepted and with all rejected (python3-uno;
// skipped without it).
#include <gtest/gtest.h>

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
  const QStringList inputs = {QStringLiteral(DOVETTA_FIXTURES "/tracked-changes.fodt"),
                              QStringLiteral(DOVETTA_FIXTURES "/saved/tracked-changes.odt")};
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
    ASSERT_EQ(before.accepted.size(), 5) << name.toStdString();
    Views expected;
    for (const QString& l : before.accepted) expected.accepted << greek(l);
    for (const QString& l : before.rejected) expected.rejected << greek(l);
    EXPECT_EQ(read.at(converted).accepted, expected.accepted) << converted.toStdString();
    EXPECT_EQ(read.at(converted).rejected, expected.rejected) << converted.toStdString();
  }
}

}  // namespace
}  // namespace dovetta::documents
