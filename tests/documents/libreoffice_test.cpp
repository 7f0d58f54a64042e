// SPDX-License-Identifier: MIT
// Documents that LibreOffice Writer saved (tests/convert/fixtures: the flat
// sources, the command that saved them, the saved files), converted and
// opened back in LibreOffice: each reads as text mode reads its keys, and
// the members that held no SPIonic text are as they were. An older format
// converts through LibreOffice. Skipped where LibreOffice is not installed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include "documents/documents.h"
#include "document_support.h"

namespace dovetta::documents {
namespace {

using namespace docs;

// Converts saved documents into a temporary folder and checks each result twice: first the outcome
// and, in the main test, the package member by member, then the text that soffice exports from the
// converted files. The tests that read text collect their outputs and pass them to asText in a
// single call, which returns lines keyed by file name for comparison with what greek() gives.
// Other tests cover input that cannot be read, a temporary folder with a blank in its name and a
// PATH without soffice; only that last one runs without LibreOffice installed.
const QString kFixtures = QStringLiteral(DOVETTA_FIXTURES "/saved/");
const QString kFont = QStringLiteral("Gentium");

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave only the helper, and the test would run on.
#define SKIP_WITHOUT_LIBREOFFICE()                                                                      \
  if (!libreOffice())                                                                                  \
  GTEST_SKIP() << "LibreOffice (soffice) is not on the PATH: apt-get install libreoffice-writer-nogui"

// The documents' text as LibreOffice reads it, each as its lines.
std::map<QString, QStringList> asText(const QStringList& documents, const QString& dir) {
  // libreOffice() is dereferenced without a check, so a test must pass SKIP_WITHOUT_LIBREOFFICE
  // before it calls this.
  QProcess p;
  // A profile of its own under dir keeps this run apart from a LibreOffice the user has open,
  // which could otherwise take over the command. The setting must be a URL, so QUrl also encodes
  // blanks in the path.
  p.start(*libreOffice(), QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir + QStringLiteral("/profile")).toString(),
                                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
                                      QStringLiteral("--outdir"), dir + QStringLiteral("/txt")} + documents);
  // Three minutes cover all the documents together. A failed run is not reported here: its
  // documents are absent from the map, and the callers' count(name) checks fail on that.
  p.waitForFinished(180000);
  std::map<QString, QStringList> out;
  for (const QString& d : documents) {
    QFile f(dir + QStringLiteral("/txt/") + QFileInfo(d).completeBaseName() + QStringLiteral(".txt"));
    if (!f.open(QIODevice::ReadOnly)) continue;
    QString text = QString::fromUtf8(f.readAll());
    // A byte order mark would otherwise count as the first character of the first line and break
    // the comparison.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Only one line end goes, the one that closes the last line: "a\nb\n" gives two lines, not
    // three, while an empty last paragraph still shows as an empty line.
    if (text.endsWith(u'\n')) text.chop(1);
    out[QFileInfo(d).fileName()] = text.split(u'\n');
  }
  return out;
}

TEST(LibreOfficeFixtures, ConvertedDocumentsOpenInLibreOfficeAndReadAsTextMode) {
  SKIP_WITHOUT_LIBREOFFICE();
  // "breaks" is converted as one text and split afterwards, into three lines, with the tab kept
  // inside the third. The 1 in "footnote" is the note's number, added outside greek(). "header"
  // lists the body alone, since its Greek is checked in the package below.
  const struct {
    const char* name;
    QStringList reads;  // the body's lines in LibreOffice's text export
  } fixtures[] = {
      {"spaces", {greek(QStringLiteral("xh=| h)=n"))}},
      {"breaks", greek(QStringLiteral("qea/\n)Axilh=oj\npa/lin\t(Omhroj")).split(u'\n')},
      {"latin-space", {greek(QStringLiteral("pa/lin (Omhroj"))}},
      {"footnote", {greek(QStringLiteral("lo/goj")) + u'1' + greek(QStringLiteral(")=n"))}},
      {"header", {QStringLiteral("Body text")}},
  };
  QTemporaryDir dir;
  QStringList outputs;
  std::map<QString, QStringList> expected;
  for (const auto& f : fixtures) {
    for (const char* kind : {"odt", "docx"}) {
      const QString name = QStringLiteral("%1.%2").arg(QLatin1String(f.name), QLatin1String(kind));
      SCOPED_TRACE(name.toStdString());
      const QString in = kFixtures + name, out = dir.filePath(QStringLiteral("%1-unicode.%2").arg(QLatin1String(f.name), QLatin1String(kind)));
      const DocumentOutcome o = convertFile(in, out, kFont);
      ASSERT_EQ(o.error, QString());
      EXPECT_GT(o.runs, 0);
      QFile input(in);
      ASSERT_TRUE(input.open(QIODevice::ReadOnly));
      const Members before = unzip(input.readAll()), after = unzip(o.bytes);
      // Must stop the test on a mismatch, because the loop reads after[i] by the index of before;
      // members have to keep their order as well as their names.
      ASSERT_EQ(before.size(), after.size());
      QString greekPart;
      for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].first, before[i].first);
        if (o.parts.contains(before[i].first)) {
          EXPECT_TRUE(wellFormed(after[i].second)) << before[i].first.toStdString();
          if (after[i].second.contains(greek(QStringLiteral("lo/goj")).toUtf8())) greekPart = before[i].first;
        } else {
          EXPECT_EQ(after[i].second, before[i].second) << before[i].first.toStdString() << " held no SPIonic text";
        }
      }
      // The two formats keep a page header in different members. greekPart stays empty if no
      // converted member holds the word, and then this fails too.
      if (QLatin1String(f.name) == QLatin1String("header")) {
        EXPECT_TRUE(greekPart == u"styles.xml" || greekPart.startsWith(u"word/header")) << "the header converted: " << greekPart.toStdString();
      }
      outputs << out;
      expected[QFileInfo(out).fileName()] = f.reads;
    }
  }
  // An older format, through LibreOffice into .docx.
  const QString older = dir.filePath(QStringLiteral("breaks-old-unicode.docx"));
  const DocumentOutcome o = convertFile(kFixtures + QStringLiteral("breaks.doc"), older, kFont);
  ASSERT_EQ(o.error, QString());
  EXPECT_TRUE(o.note.contains(u"LibreOffice")) << o.note.toStdString();
  EXPECT_EQ(convertedDocumentPath(kFixtures + QStringLiteral("breaks.doc")), kFixtures + QStringLiteral("breaks-unicode.docx"));
  outputs << older;
  // Index 1 is "breaks", so the order of the fixtures table matters here.
  expected[QFileInfo(older).fileName()] = fixtures[1].reads;

  // One soffice start serves all 11 documents: five fixtures in two formats, and the older one.
  const auto read = asText(outputs, dir.path());
  for (const auto& [name, lines] : expected) {
    ASSERT_TRUE(read.count(name)) << name.toStdString() << " does not open in LibreOffice";
    EXPECT_EQ(read.at(name), lines) << name.toStdString();
  }
}

// Fields hold text only: one that shows text converts in place, inside a span
// of the new font; one whose text LibreOffice works out (a number) keeps it.
TEST(LibreOfficeFixtures, FieldsKeepTheirTextAndConvertWhatTheyShow) {
  SKIP_WITHOUT_LIBREOFFICE();
  QTemporaryDir dir;
  QStringList outputs;
  for (const QString& in : {QStringLiteral(DOVETTA_FIXTURES "/fields.fodt"), kFixtures + QStringLiteral("fields.odt")}) {
    // The suffix goes into the base name, which names the text export: fields-fodt-unicode.txt and
    // fields-odt-unicode.txt.
    const QString out = dir.filePath(QStringLiteral("fields-%1-unicode.%1").arg(QFileInfo(in).suffix()));  // one text export each
    const DocumentOutcome o = convertFile(in, out, kFont);
    ASSERT_EQ(o.error, QString());
    EXPECT_EQ(o.warningCount, 0) << "the sequence's number is no mark";
    outputs << out;
  }
  // The 1 is the sequence field's number and stays as it is, so it joins the line between two
  // separately converted pieces. Both inputs must give this same single line.
  const QStringList reads = {greek(QStringLiteral("lo/goj, lo/goj, ")) + u'1' + greek(QStringLiteral(", )Axilleu/j, o( lo/goj"))};
  const auto read = asText(outputs, dir.path());
  for (const QString& out : outputs) {
    const QString name = QFileInfo(out).fileName();
    ASSERT_TRUE(read.count(name)) << name.toStdString() << " does not open in LibreOffice";
    EXPECT_EQ(read.at(name), reads) << name.toStdString();
  }
}

TEST(LibreOfficeFixtures, WhatLibreOfficeCannotReadIsOneClearError) {
  SKIP_WITHOUT_LIBREOFFICE();
  QTemporaryDir dir;
  const QString junk = dir.filePath(QStringLiteral("junk.doc"));
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 and then nothing of a document");
  // Closing flushes the buffered bytes to disk before convertFile opens the file by its path.
  f.close();
  const DocumentOutcome o = convertFile(junk, dir.filePath(QStringLiteral("junk-unicode.docx")), kFont);
  EXPECT_TRUE(o.error.contains(u"save it as .docx")) << o.error.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("junk-unicode.docx"))));
}

// The temporary folder may have a blank in its name (the converter window's
// is named after "Dovetta Converter"): LibreOffice still gets its profile.
TEST(LibreOfficeFixtures, ATemporaryFolderWithABlankInItsName) {
  SKIP_WITHOUT_LIBREOFFICE();
  QTemporaryDir spaced(QDir::tempPath() + QStringLiteral("/with blank-XXXXXX"));
  const QByteArray tmp = qgetenv("TMPDIR");
  // Set only after the folder exists, since its own path comes from QDir::tempPath(), which reads
  // TMPDIR on Unix.
  qputenv("TMPDIR", spaced.path().toUtf8());
  const DocumentOutcome o = convertOlderDocument(kFixtures + QStringLiteral("breaks.doc"), kFont, {}, 60);
  // Put back before the checks: the folder is removed when the test ends, and later tests would be
  // pointed at a missing path.
  qputenv("TMPDIR", tmp);
  EXPECT_EQ(o.error, QString());
  EXPECT_GT(o.runs, 0);
}

TEST(OlderFormats, WithoutLibreOfficeOneLineSaysWhatToDo) {
  QTemporaryDir dir;
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", dir.path().toUtf8());  // a PATH without soffice
  const DocumentOutcome o = convertFile(kFixtures + QStringLiteral("breaks.doc"), dir.filePath(QStringLiteral("b.docx")), kFont);
  // Restored at once, so that tests running later in this process can still find soffice.
  qputenv("PATH", path);
  EXPECT_TRUE(o.error.contains(u"apt-get install libreoffice-writer-nogui") && o.error.contains(u"save it as .docx")) << o.error.toStdString();
  // A refused conversion must leave nothing at the output path.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("b.docx"))));
}

}  // namespace
}  // namespace dovetta::documents
