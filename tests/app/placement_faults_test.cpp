// SPDX-License-Identifier: MIT
// Bad settings files, unwritable places and concurrent writers: each start
// opens the window, reports what it must, and leaves settings the next
// start reads without complaint.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QProcess>
#include <QSettings>
#include <QSysInfo>
#include <QTest>

#include "app/form1.h"
#include "app/placement.h"
#include "app/position_store.h"
#include "app_test_support.h"

#ifndef PLACEMENT_HELPER
#error "the build gives the helper's path"
#endif

namespace dovetta {
namespace {

using namespace dovetta::test;

QByteArray randomBytes() {
  std::mt19937 rng(7);
  QByteArray bytes;
  for (int i = 0; i < 600; ++i) bytes.append(static_cast<char>(rng() & 0xFF));
  return bytes;
}

enum class Layout { file, directoryForFile, fileForFolder };

struct Fault {
  const char* name;
  Layout layout;
  QByteArray content;
  const char* startError;  // the text of the box at start, if any
  QPoint opensAt;
  const char* closeError;
  const char* nextRead = nullptr;  // what the next start reads, where it is no "33 44" or "absent absent"
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

QStringList boxes(const char* text) {
  if (!text) return {};
  return {QStringLiteral("Dovetta: ") + QString::fromLatin1(text)};
}

// What a fresh process reads: QSettings keeps a per-process cache that
// would still hold the values a failed write could not store.
QString readInAnotherProcess() {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral(PLACEMENT_HELPER), {QStringLiteral("read")});
  if (!p.waitForFinished(30000)) return QStringLiteral("helper timed out");
  return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

class SettingsFaults : public testing::TestWithParam<Fault> {
 protected:
  void SetUp() override { clearSettings(); }
  void TearDown() override { clearSettings(); }
};

TEST_P(SettingsFaults, StartReportCloseAndStartAgain) {
  const Fault& f = GetParam();
  switch (f.layout) {
    case Layout::file:
      writeSettings(f.content);
      break;
    case Layout::directoryForFile:
      QDir().mkpath(settingsFile());
      break;
    case Layout::fileForFolder: {
      QFile blocker(settingsDir());  // root ignores modes; a file blocks the folder
      ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
      break;
    }
  }
  ErrorBoxes errors;
  TForm1 form;
  EXPECT_EQ(errors.shown, boxes(f.startError));
  EXPECT_EQ(form.pos(), f.opensAt);
  // Creation went on after any error: tags, descriptions, hover state and the base layer.
  EXPECT_EQ(form.keyboard().picture.find("LabelA")->tag, 0x4161);
  EXPECT_EQ(form.keyboard().picture.find("ShapeCaps")->hint, " Click to change keyboard state");
  EXPECT_EQ(form.keyboard().modifiers.HoverZone, hzNone);
  EXPECT_FALSE(form.keyboard().picture.find("LabelIotaSubscript")->visible);
  form.show();
  form.move(33, 44);
  errors.shown.clear();
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible()) << "closed, whatever the write did";
  EXPECT_EQ(errors.shown, boxes(f.closeError));
  // The next start reads without complaint: what was stored, or nothing.
  EXPECT_EQ(readInAnotherProcess(), f.nextRead ? f.nextRead : f.closeError ? "absent absent" : "33 44");
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, SettingsFaults,
    testing::Values(
        Fault{"empty", Layout::file, "", nullptr, {0, 0}, nullptr},
        Fault{"randomBytes", Layout::file, randomBytes(), nullptr, {0, 0}, nullptr},
        Fault{"trailingLetters", Layout::file, "[StartUp]\nLeft=12abc\nTop=5\n",
              "Invalid data type for 'Left'", {0, 5}, nullptr},
        Fault{"surroundingWhitespace", Layout::file, "[StartUp]\nLeft=\"  12 \"\nTop = \t7 \n", nullptr,
              {12, 7}, nullptr},
        // Read as they are, then placed on a screen: no such position is on one.
        Fault{"bounds", Layout::file, "[StartUp]\nLeft=-2147483648\nTop=2147483647\n", nullptr, {0, 0},
              nullptr},
        Fault{"overflow", Layout::file, "[StartUp]\nLeft=2147483648\nTop=9\n",
              "Failed to get data for 'Left'", {0, 9}, nullptr},
        // No regular file: as unreadable at the start as at the close.
        Fault{"directoryForFile", Layout::directoryForFile, {}, "Invalid data type for 'Left'", {0, 0},
              "Failed to set data for 'Left'", "Invalid data type for 'Left' absent"},
        Fault{"readOnlyFolder", Layout::fileForFolder, {}, nullptr, {0, 0},
              "Failed to set data for 'Left'"}),
    [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// Close with the given lock files left behind where the settings live:
// the window closes at once, and where the lock's owner is plainly gone the
// values are stored. The guard is never removed, and a lock that is kept
// from QSettings is left as it was.
struct LockCase {
  const char* name;
  std::function<void()> leave;
  bool stored;
  int withinMs = 5000;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

int heldLock = -1;  // a descriptor of this process's, holding an flock
QProcess* otherProgram = nullptr;  // a live process that took a lock's number over

// A lock as QLockFile writes it, naming `program` as its owner, run by a
// live process of another program; `ageSeconds` old.
void lockOfALiveProcess(const QByteArray& program, int ageSeconds) {
  otherProgram = new QProcess;
  otherProgram->start(QStringLiteral("sleep"), {QStringLiteral("60")});
  ASSERT_TRUE(otherProgram->waitForStarted());
  const QString lock = settingsFile() + ".lock";
  QFile f(lock);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray::number(otherProgram->processId()) + '\n' + program + '\n' + QSysInfo::machineHostName().toUtf8() + '\n');
  f.close();
  const timeval then[2] = {{::time(nullptr) - ageSeconds, 0}, {::time(nullptr) - ageSeconds, 0}};
  ASSERT_EQ(::utimes(QFile::encodeName(lock).constData(), then), 0);
}

class LeftLocks : public testing::TestWithParam<LockCase> {
 protected:
  void SetUp() override { clearSettings(); }
  void TearDown() override {
    if (heldLock >= 0) ::close(heldLock);
    heldLock = -1;
    if (otherProgram) {
      otherProgram->kill();
      otherProgram->waitForFinished();
      delete otherProgram;
      otherProgram = nullptr;
    }
    clearSettings();
  }
};

void emptyFile(const QString& path) { QFile(path).open(QIODevice::WriteOnly); }
void fifo(const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }
void linkToZero(const QString& path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); }

// What stands at a path, by lstat: its type, or 0 where nothing does.
mode_t typeAt(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

TEST_P(LeftLocks, CloseIsQuickWhateverLocksAreLeft) {
  writeSettings("[StartUp]\nLeft=1\nTop=2\n");
  const QString lock = settingsFile() + ".lock", writer = settingsFile() + ".writer";
  GetParam().leave();
  const mode_t lockBefore = typeAt(lock), writerBefore = typeAt(writer);
  ErrorBoxes errors;
  TForm1 form;
  form.show();
  form.move(33, 44);
  QElapsedTimer took;
  took.start();
  ::alarm(20);  // a close that hangs ends the run instead of stalling it
  EXPECT_TRUE(form.close());
  ::alarm(0);
  // Without the mend a close took 10 to 36 s, or never returned; a generous
  // bound, so that a slow machine does not fail it.
  EXPECT_LT(took.elapsed(), GetParam().withinMs);
  std::printf("[ closed in %lld ms ]\n", static_cast<long long>(took.elapsed()));
  if (GetParam().stored) {
    EXPECT_TRUE(errors.shown.isEmpty());
    EXPECT_EQ(readInAnotherProcess(), "33 44");
  } else {
    EXPECT_EQ(errors.shown, boxes("Failed to set data for 'Left'"));
    EXPECT_EQ(readInAnotherProcess(), "1 2") << "nothing written, nothing lost";
    EXPECT_EQ(typeAt(lock), lockBefore) << "the lock left as it was";
  }
  if (writerBefore) {
    EXPECT_EQ(typeAt(writer), writerBefore) << "the guard left as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, LeftLocks,
    testing::Values(
        LockCase{"emptyLock", [] { emptyFile(settingsFile() + ".lock"); }, true},
        LockCase{"emptyWriter", [] { emptyFile(settingsFile() + ".writer"); }, true},
        LockCase{"both", [] { emptyFile(settingsFile() + ".lock"); emptyFile(settingsFile() + ".writer"); }, true},
        LockCase{"lockOfAnotherHost",
                 [] {
                   QFile f(settingsFile() + ".lock");
                   f.open(QIODevice::WriteOnly);
                   f.write("4242\ndovetta\nsome-other-host\n");
                 },
                 false},
        // Empty, as a QLockFile is for a moment, but held by a live process.
        LockCase{"emptyLockHeldWithFlock",
                 [] {
                   emptyFile(settingsFile() + ".lock");
                   heldLock = ::open(QFile::encodeName(settingsFile() + ".lock").constData(), O_RDONLY | O_CLOEXEC);
                   ASSERT_EQ(::flock(heldLock, LOCK_EX | LOCK_NB), 0);
                 },
                 false},
        // Left by a close that was killed; its number now runs another program.
        LockCase{"lockOfANumberNowAnotherProgram", [] { lockOfALiveProcess(QCoreApplication::applicationName().toUtf8(), 0); }, true},
        // The same program, but a minute old: QSettings holds a lock a moment.
        LockCase{"lockOlderThanAMinute", [] { lockOfALiveProcess("sleep", 90); }, true},
        LockCase{"freshLockOfALiveOwner", [] { lockOfALiveProcess("sleep", 0); }, false},
        LockCase{"writerIsAFolder", [] { QDir().mkpath(settingsFile() + ".writer"); }, true},
        LockCase{"lockIsAFolder", [] { QDir().mkpath(settingsFile() + ".lock"); }, false},
        // These hung the close for ever.
        LockCase{"lockIsAFifo", [] { fifo(settingsFile() + ".lock"); }, false, 1000},
        LockCase{"lockLinksToDevZero", [] { linkToZero(settingsFile() + ".lock"); }, false, 1000},
        LockCase{"writerIsAFifo", [] { fifo(settingsFile() + ".writer"); }, true, 1000},
        LockCase{"writerLinksToDevZero", [] { linkToZero(settingsFile() + ".writer"); }, true, 1000}),
    [](const testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

// What stands where the settings file should: a FIFO must not hang the
// start, and neither a FIFO nor a device node is ever written over.
TEST(SettingsPath, AFifoOrADeviceIsNeitherReadNorWritten) {
  for (bool device : {false, true}) {
    clearSettings();
    QDir().mkpath(settingsDir());
    const QByteArray path = settingsFile().toLocal8Bit();
    if (device) {
      if (::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
        std::printf("[ no device node: %s; needs root ]\n", std::strerror(errno));
        continue;
      }
    } else {
      ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    }
    ErrorBoxes errors;
    {
      TForm1 form;  // a FIFO hung QSettings here
      EXPECT_EQ(errors.shown, boxes("Invalid data type for 'Left'")) << (device ? "device" : "FIFO");
      EXPECT_EQ(form.pos(), QPoint(0, 0));
      form.show();
      errors.shown.clear();
      EXPECT_TRUE(form.close());
      EXPECT_EQ(errors.shown, boxes("Failed to set data for 'Left'"));
    }
    struct stat st {};
    ASSERT_EQ(::lstat(path.constData(), &st), 0);
    EXPECT_TRUE(device ? S_ISCHR(st.st_mode) : S_ISFIFO(st.st_mode)) << "left as it was";
    QFile::remove(settingsFile());
  }
  clearSettings();
}

TEST(SettingsPath, ALinkToAFileIsWrittenThrough) {
  clearSettings();
  QDir().mkpath(settingsDir());
  const QString target = configRoot() + QStringLiteral("/elsewhere.conf");
  QFile::remove(target);
  { QFile f(target); f.open(QIODevice::WriteOnly); f.write("[StartUp]\nLeft=5\nTop=6\n"); }
  ASSERT_TRUE(QFile::link(target, settingsFile()));
  EXPECT_EQ(readInAnotherProcess(), "5 6");
  EXPECT_TRUE(storePosition({7, 8}));
  EXPECT_EQ(readInAnotherProcess(), "7 8");
  QFile::remove(target);
  clearSettings();
}

// A settings file of another user's, or a link to one, as root closes the
// window: never written, so that it neither changes owner nor is replaced.
TEST(SettingsPath, AnotherUsersFileIsNotWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  constexpr uid_t kOther = 54321;  // a user needs no entry of its own to own a file
  for (const bool throughALink : {false, true}) {
    SCOPED_TRACE(throughALink ? "through a link" : "the file itself");
    clearSettings();
    QDir().mkpath(settingsDir());
    const QString target = throughALink ? configRoot() + QStringLiteral("/theirs.conf") : settingsFile();
    { QFile f(target); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write("[StartUp]\nLeft=5\nTop=6\n"); }
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), kOther, kOther), 0);
    if (throughALink) {
      ASSERT_TRUE(QFile::link(target, settingsFile()));
    }
    ErrorBoxes errors;
    EXPECT_FALSE(storePosition({7, 8}));
    EXPECT_EQ(errors.shown, boxes("Failed to set data for 'Left'"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kOther) << "it changed owner";
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "[StartUp]\nLeft=5\nTop=6\n");
    f.close();
    QFile::remove(target);
  }
  clearSettings();
}

// A disk with room for the lock files but not for the data: Qt commits an
// empty file and reports nothing. The old contents must come back.
TEST(SettingsPath, ANearlyFullDiskLeavesTheOldFileAndReports) {
  QTemporaryDir mount;
  const QByteArray where = mount.path().toLocal8Bit();
  if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=12k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); CI runs as root";
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", where);
  QDir().mkpath(mount.path() + QStringLiteral("/Marnholt"));
  const QByteArray old = "[StartUp]\nLeft=11\nTop=22\n";
  { QFile f(mount.path() + QStringLiteral("/Marnholt/Dovetta.conf")); f.open(QIODevice::WriteOnly); f.write(old); }
  ErrorBoxes errors;
  const bool stored = storePosition({123456, 654321});
  QFile f(mount.path() + QStringLiteral("/Marnholt/Dovetta.conf"));
  f.open(QIODevice::ReadOnly);
  const QByteArray after = f.readAll();
  f.close();
  qputenv("XDG_CONFIG_HOME", saved);
  ::umount(where.constData());
  if (stored) {
    EXPECT_TRUE(after.contains("Left=123456")) << "stored, then it must be there";
  } else {
    EXPECT_EQ(after, old) << "never emptier than before";
    EXPECT_EQ(errors.shown, boxes("Failed to set data for 'Left'"));
  }
}

// Marnholt.conf serves every program of the maker, and XDG_CONFIG_DIRS the
// whole system; neither may place the window.
TEST(SettingsPath, FallbackFilesFeedNoPosition) {
  clearSettings();
  const QString organisation = configRoot() + QStringLiteral("/Marnholt.conf");
  { QFile f(organisation); f.open(QIODevice::WriteOnly); f.write("[StartUp]\nLeft=77\nTop=abc\n"); }
  ErrorBoxes errors;
  EXPECT_EQ(TForm1().pos(), QPoint(0, 0));
  EXPECT_TRUE(errors.shown.isEmpty()) << "nor its errors";
  EXPECT_EQ(readInAnotherProcess(), "absent absent");
  QFile::remove(organisation);
}

TEST(SettingsBounds, The32BitBoundsReadBackExactly) {
  clearSettings();
  writeSettings("[StartUp]\nLeft=-2147483648\nTop=2147483647\n");
  const StoredPosition p = readPosition();
  EXPECT_EQ(p.left.value, -2147483647 - 1);
  EXPECT_EQ(p.top.value, 2147483647);
  EXPECT_TRUE(storePosition({-2147483647 - 1, 2147483647}));
  EXPECT_TRUE(readSettings().contains("Left=-2147483648"));
  EXPECT_TRUE(readSettings().contains("Top=2147483647"));
  clearSettings();
}

// The number of a process that has ended.
pid_t endedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// Many copies closing at once, each round after a copy that died while it
// held the guard and QSettings' lock. No writer may take away a guard that
// another holds, no two may hold it at once, and the file holds one
// writer's pair.
TEST(SettingsConcurrency, SixtyFourWritersAtOnceLeaveOneWritersPair) {
  constexpr int kWriters = 64, kRounds = 4;
  const QString go = configRoot() + QStringLiteral("/go");
  for (int round = 0; round < kRounds; ++round) {
    clearSettings();
    QFile::remove(go);
    QDir().mkpath(settingsDir());
    const QByteArray dead = QByteArray::number(endedProcess()) + "\ndovetta\n" +
                            QSysInfo::machineHostName().toUtf8() + "\n";
    for (const char* left : {".writer", ".lock"}) {
      QFile f(settingsFile() + QString::fromLatin1(left));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(dead);
    }
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int n = 0; n < kWriters; ++n) {
      auto p = std::make_unique<QProcess>();
      p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      p->start(QStringLiteral(PLACEMENT_HELPER), {QStringLiteral("write"), QString::number(n), go});
      ASSERT_TRUE(p->waitForStarted());
      writers.push_back(std::move(p));
    }
    QTest::qWait(300);  // let every writer reach its wait
    QFile(go).open(QIODevice::WriteOnly);
    int stolen = 0, overlaps = 0, stored = 0;
    QList<int> succeeded;
    for (int n = 0; n < kWriters; ++n) {
      QProcess& p = *writers[n];
      ASSERT_TRUE(p.waitForFinished(30000));
      const QByteArray out = p.readAllStandardOutput();
      stolen += out.count("stolen");
      overlaps += out.count("overlap");
      if (p.exitCode() == 0) succeeded.append(n);
      else EXPECT_TRUE(out.contains("Failed to set data for 'Left'")) << out.constData();
    }
    stored = static_cast<int>(succeeded.size());
    EXPECT_EQ(stolen, 0) << "live guards taken away in round " << round;
    EXPECT_EQ(overlaps, 0) << "guards held at once in round " << round;
    EXPECT_GT(stored, 0);
    std::printf("[ round %d: %d of %d writers stored ]\n", round, stored, kWriters);
    const QStringList read = readInAnotherProcess().split(u' ');
    ASSERT_EQ(read.size(), 2);
    const int left = read[0].toInt(), top = read[1].toInt();
    EXPECT_TRUE(succeeded.contains(left - 100)) << "Left " << left << " from no writer that stored";
    EXPECT_EQ(top - left, 100) << "Left " << left << " and Top " << top << " from different writers";
    EXPECT_TRUE(QFileInfo(settingsFile() + QStringLiteral(".writer")).isFile()) << "the guard is never removed";
  }
  QFile::remove(go);
  clearSettings();
}

}  // namespace
}  // namespace dovetta
