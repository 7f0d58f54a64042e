// SPDX-License-Identifier: MIT
// The run's one LibreOffice: a fake soffice (a script) where the test is
// about a process that hangs, leaves a grandchild or eats memory; the real
// one where it is about what LibreOffice does with a file.
#include <gtest/gtest.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "documents/libreoffice.h"

namespace dovetta::documents {
namespace {

const QString kSaved = QStringLiteral(DOVETTA_FIXTURES "/saved/");

QString script(const QString& dir, const QByteArray& body) {
  const QString path = dir + QStringLiteral("/soffice");
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\n" + body);
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether the process runs: not gone, and not a zombie.
bool alive(const QByteArray& pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid.trimmed())));
  if (pid.trimmed().isEmpty() || !stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

// The fake's first start hangs: it leaves a grandchild that keeps making
// the profile folder again, and waits for ever. Its second behaves as
// LibreOffice does, making a document of each file.
TEST(LibreOfficeBatch, AHangingLibreOfficeIsKilledWithItsGroupAndTheRestGoOn) {
  QTemporaryDir dir;
  const QString d = dir.path();
  const QString office = script(d, QStringLiteral(R"(
for a; do
  case $a in
    -env:UserInstallation=file://*) profile=${a#-env:UserInstallation=file://} ;;
    --outdir) next=out ;;
    *) [ "$next" = out ] && outdir=$a; next= ;;
  esac
done
echo start >> %1/starts
if [ ! -e %1/hung ]; then
  touch %1/hung
  echo $$ > %1/child
  (while :; do mkdir -p "$profile"; sleep 0.05; done) &
  echo $! > %1/grandchild
  exec sleep 1000
fi
for a; do
  case $a in
    *.doc) name=${a##*/}; cp %2 "$outdir/${name%%.*}.docx"; echo "convert $a -> $outdir/${name%%.*}.docx using filter : x" ;;
  esac
done
)").arg(d, kSaved + QStringLiteral("breaks.docx")).toUtf8());
  QString folder;
  {
    LibreOfficeBatch batch(office, QStringLiteral("docx"), {.seconds = 2});
    batch.add(kSaved + QStringLiteral("breaks.doc"));
    QFile::copy(kSaved + QStringLiteral("breaks.doc"), d + QStringLiteral("/second.doc"));
    batch.add(d + QStringLiteral("/second.doc"));
    const LibreOfficeBatch::Made hung = batch.take(kSaved + QStringLiteral("breaks.doc"));
    EXPECT_TRUE(hung.error.contains(u"did not finish within 2 s")) << hung.error.toStdString();
    EXPECT_FALSE(alive(readAll(d + QStringLiteral("/child")))) << "the child is killed";
    EXPECT_FALSE(alive(readAll(d + QStringLiteral("/grandchild")))) << "and its child with it";
    const DocumentOutcome rest = batch.convert(d + QStringLiteral("/second.doc"), QStringLiteral("Gentium"));
    EXPECT_EQ(rest.error, QString());
    EXPECT_GT(rest.runs, 0) << "the next file goes on in a fresh instance";
    EXPECT_EQ(batch.starts(), 2);
    folder = batch.folder();
    EXPECT_TRUE(folder.startsWith(QDir::tempPath()));
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), QFile::Permissions());
  }
  QThread::msleep(300);  // time for a grandchild that lived on to make it again
  EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
  EXPECT_EQ(readAll(d + QStringLiteral("/starts")), "start\nstart\n");
}

// The fake takes all the memory it may, then says it could not read the
// file, as LibreOffice does; the file's error names the limit.
TEST(LibreOfficeBatch, TheMemoryLimitIsToldInOneLine) {
  QTemporaryDir dir;
  const QString office = script(dir.path(), R"(exec /usr/bin/python3 -c '
import time
held = []
try:
    while True: held.append(bytearray(4 << 20))
except MemoryError:
    pass
time.sleep(5)
print("Error: source file could not be loaded", flush=True)
'
)");
  if (!QFile::exists(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP() << "the fake needs python3";
  LibreOfficeBatch batch(office, QStringLiteral("docx"), {.seconds = 60, .memoryMiB = 256});
  const LibreOfficeBatch::Made made = batch.take(kSaved + QStringLiteral("breaks.doc"));
  EXPECT_EQ(made.error, QStringLiteral("LibreOffice ran out of memory on it (its limit is 256 MiB); save it as .docx in your word "
                                       "processor, then convert that"));
  EXPECT_FALSE(made.error.contains(u'\n'));
}

// What starts as no word processor's file never reaches LibreOffice.
TEST(LibreOfficeBatch, TheSignatureIsCheckedBeforeItRuns) {
  QTemporaryDir dir;
  const QString office = script(dir.path(), QStringLiteral("echo start >> %1/starts\n").arg(dir.path()).toUtf8());
  const QString text = dir.filePath(QStringLiteral("notes.doc"));
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("plain words, named as a Word file");
  f.close();
  LibreOfficeBatch batch(office, QStringLiteral("docx"));
  EXPECT_TRUE(batch.take(text).error.contains(u"of no kind LibreOffice reads"));
  EXPECT_EQ(batch.starts(), 0);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("starts"))));
}

// The real LibreOffice on an RTF of nothing but opening braces: its reader
// takes all the memory it may; the file is told so, and the next, in a
// fresh LibreOffice, converts.
TEST(LibreOfficeBatch, RealLibreOfficeOverItsMemoryLimitAndTheNextFile) {
  const auto office = libreOffice();
  if (!office) GTEST_SKIP() << "LibreOffice (soffice) is not on the PATH";
  QTemporaryDir dir;
  const QString bomb = dir.filePath(QStringLiteral("braces.rtf"));
  QFile f(bomb);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{\\rtf1 " + QByteArray(2 << 20, '{'));
  f.close();
  QFile::copy(kSaved + QStringLiteral("breaks.doc"), dir.filePath(QStringLiteral("after.doc")));
  LibreOfficeBatch batch(*office, QStringLiteral("docx"), {.seconds = 120, .memoryMiB = 1024});
  batch.add(bomb);
  batch.add(dir.filePath(QStringLiteral("after.doc")));
  const LibreOfficeBatch::Made made = batch.take(bomb);
  EXPECT_TRUE(made.error.startsWith(u"LibreOffice ran out of memory on it (its limit is 1024 MiB)")) << made.error.toStdString();
  const DocumentOutcome after = batch.convert(dir.filePath(QStringLiteral("after.doc")), QStringLiteral("Gentium"));
  EXPECT_EQ(after.error, QString());
  EXPECT_GT(after.runs, 0);
}

}  // namespace
}  // namespace dovetta::documents
