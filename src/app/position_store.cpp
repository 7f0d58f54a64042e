// SPDX-License-Identifier: MIT
#include "app/position_store.h"
#include "app/settings_values.h"

#include <cerrno>
#include <csignal>
#include <limits>
#include <memory>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QVariant>

namespace dovetta {
namespace {

const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");

std::unique_ptr<QSettings> openSettings() {
  auto settings = std::make_unique<QSettings>(QStringLiteral("Marnholt"), QStringLiteral("Dovetta"));
  // The position is the user's alone: not Marnholt.conf, which serves every
  // program of the maker, nor the system's folders of XDG_CONFIG_DIRS (on
  // Windows, HKEY_LOCAL_MACHINE).
  settings->setFallbacksEnabled(false);
  settings->beginGroup(QStringLiteral("StartUp"));
  return settings;
}

// The preferences on macOS are no file of ours. (Windows has a store of its own.)
#if defined(Q_OS_MACOS)
constexpr bool kInAFile = false;
#else
constexpr bool kInAFile = true;
#endif

// Where QSettings keeps the file, found without opening it: QSettings reads
// the file as it is made, and waits for ever on a FIFO.
QString settingsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Marnholt/Dovetta.conf");
}

// A settings path that exists but is no regular file, or a link to one: a
// directory, a device, a FIFO or a socket.
bool notAFile(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && !info.isFile();
}

// A settings file of another user's, or a link to one: root closing the
// window would take it over (QSaveFile puts a new file of root's in its
// place), and a link planted there could lead to any file at all.
bool ownedByAnother(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(name.constData(), &st) != 0) return false;
  if (st.st_uid != ::geteuid()) return true;
  return S_ISLNK(st.st_mode) && ::stat(name.constData(), &st) == 0 && st.st_uid != ::geteuid();
}

// A descriptor that is closed however the function that opened it ends.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens a path that lstat finds a regular file, or that is absent where
// create is set, without following a link and without waiting on a FIFO
// swapped in meanwhile. Gives -1 for anything else.
int openRegular(const QByteArray& path, bool create) {
  struct stat before {};
  if (::lstat(path.constData(), &before) == 0) {
    if (!S_ISREG(before.st_mode)) return -1;
  } else if (errno != ENOENT || !create) {
    return -1;
  }
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
  const int fd = ::open(path.constData(), flags, 0600);
  if (fd < 0) return -1;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::minstd_rand& jitter() {
  static std::minstd_rand random(static_cast<unsigned>(QCoreApplication::applicationPid()));
  return random;
}

void pause() { QThread::msleep(1 + jitter()() % 4); }

// Orders the copies of this program that close at once, so that each one's
// write, read-back and restore run alone: an flock on a file that is never
// removed. The kernel lets go of it when its holder ends, however it ends,
// so no owner is guessed from the file and no live guard is ever taken away.
// A guard path that is no regular file (a FIFO, a device, a link, a folder)
// is not used, and a guard still held by another at the deadline is not
// waited for: the write then goes on under QSettings' lock alone.
class WriterGuard {
 public:
  WriterGuard(const QString& path, const QDeadlineTimer& deadline) : fd_(openRegular(QFile::encodeName(path), true)) {
    if (fd_.get() < 0) return;
    for (;;) {
      if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) return;
      pause();
    }
  }
  bool held() const { return held_; }
  int descriptor() const { return fd_.get(); }

 private:
  Descriptor fd_;  // closing it releases the lock
  bool held_ = false;
};

GuardProbe guardProbe = nullptr;

// Whether the QLockFile at fd, on which no flock is held, was left by an
// owner that is gone. QSettings holds its lock for the moment of a write,
// so one a minute old is left over, whoever made it. Otherwise: one of this
// host whose process has ended, or whose number another program now has (a
// SIGKILLed close leaves its lock, and the PID comes round again), or one
// that names nobody and was not made a moment ago (QLockFile writes its
// owner just after making the file). An owner on another host shares no
// flock with us over a network file system; its fresh lock is never taken
// for stale.
bool ownerGone(int fd, const QString& path) {
  char buffer[512];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  const QList<QByteArray> lines = QByteArray(buffer, got > 0 ? got : 0).split('\n');
  const qint64 age = QFileInfo(path).lastModified().msecsTo(QDateTime::currentDateTime());
  if (age > 60 * 1000) return true;
  bool numeric = false;
  const qint64 pid = lines.value(0).toLongLong(&numeric);
  if (!numeric || pid <= 0) return age > 500;
  const QByteArray host = lines.value(2);
  if (!host.isEmpty() && host != QSysInfo::machineHostName().toUtf8()) return false;
  if (pid == QCoreApplication::applicationPid()) return true;  // a reused number: we hold none now
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
  // QLockFile names its program after the number: the name of the file it
  // runs, which a process that took the number over does not share.
  const QByteArray program = lines.value(1);
  char exe[4096];
  const ssize_t n = ::readlink(QByteArray("/proc/" + QByteArray::number(pid) + "/exe").constData(), exe, sizeof exe - 1);
  if (program.isEmpty() || n <= 0) return false;  // not ours to look at: a live owner, for all we know
  QByteArray running(exe, n);
  if (running.endsWith(" (deleted)")) running.chop(10);  // replaced on disk since it started
  return running.mid(running.lastIndexOf('/') + 1) != program;
}

enum class LockState { absent, held, notAFile };

// One look at QSettings' lock file. A live QLockFile holds an flock on it,
// and so does anyone who removes a stale one (Qt itself, and we): only the
// one holding it may remove the file, and only while the path still names
// the file it holds.
LockState lookAtLock(const QString& name) {
  const QByteArray path = QFile::encodeName(name);
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0) return errno == ENOENT ? LockState::absent : LockState::notAFile;
  if (!S_ISREG(st.st_mode)) return LockState::notAFile;
  const Descriptor fd(openRegular(path, false));
  struct stat opened {};
  if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !sameFile(st, opened)) return LockState::held;  // look again
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || !ownerGone(fd.get(), name)) return LockState::held;
  struct stat now {};
  if (::lstat(path.constData(), &now) == 0 && sameFile(now, opened)) ::unlink(path.constData());
  return LockState::held;  // look again
}

// QSettings takes <file>.lock with a QLockFile, which waits for ever while
// the lock is held, blocks in open() on a FIFO and reads a link to
// /dev/zero without end. Before it does, the path must be absent, within
// the deadline: a lock whose owner is gone is removed, a live one never,
// and a path that is no regular file is left as it is.
bool lockFree(const QString& path, const QDeadlineTimer& deadline) {
  for (;;) {
    switch (lookAtLock(path)) {
      case LockState::absent: return true;
      case LockState::notAFile: return false;
      case LockState::held: break;
    }
    if (deadline.hasExpired()) return false;
    pause();
  }
}

bool writtenAsAsked(const QString& path, int left, int top) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QString content = QString::fromUtf8(f.readAll());
  static const QRegularExpression section(QStringLiteral("^\\[StartUp\\]\\s*$"), QRegularExpression::MultilineOption);
  const auto at = section.match(content);
  if (!at.hasMatch()) return false;
  const QString rest = content.mid(at.capturedEnd());
  auto has = [&](const QString& name, int value) {
    return QRegularExpression(QStringLiteral("^%1\\s*=\\s*%2\\s*$").arg(name).arg(value), QRegularExpression::MultilineOption)
        .match(rest)
        .hasMatch();
  };
  return has(kLeft, left) && has(kTop, top);
}

std::string text(const char* what, const QString& name) {
  return QString::fromLatin1(what).arg(name).toStdString();
}

StoredValue readValue(const QSettings& settings, const QString& name) {
  if (!settings.contains(name)) return {};
  int value = 0;
  const QVariant stored = settings.value(name);
  const QString shown = stored.typeId() == QMetaType::QStringList ? stored.toStringList().join(QStringLiteral(", ")) : stored.toString();
  const std::string where = QStringLiteral("%1: %2=%3").arg(settings.fileName(), name, shown).toStdString();
  switch (integerFrom(stored, value)) {
    case ReadFault::none: return {value, std::nullopt};
    case ReadFault::invalidDataType: return {std::nullopt, text("Invalid data type for '%1'", name), where};
    case ReadFault::failedToGetData: return {std::nullopt, text("Failed to get data for '%1'", name), where};
  }
  return {};
}

}  // namespace

StoredPosition readPosition() {
  // What is no file cannot be read: a failed read, as of any unreadable value.
  if (kInAFile && notAFile(settingsFile()))
    return {{std::nullopt, text("Invalid data type for '%1'", kLeft), (settingsFile() + QStringLiteral(": not a file")).toStdString()}, {}};
  const auto settings = openSettings();
  return {readValue(*settings, kLeft), readValue(*settings, kTop)};
}

void writePosition(int left, int top) {
  const StoreError failed(text("Failed to set data for '%1'", kLeft));
  if (!kInAFile) {
    const auto settings = openSettings();
    settings->setValue(kLeft, left);
    settings->setValue(kTop, top);
    settings->sync();
    if (settings->status() != QSettings::NoError) throw failed;
    return;
  }
  const QString path = settingsFile();
  // Only a regular file, or a link to one, is written: never a device, a
  // FIFO or a folder in its place.
  if (notAFile(path) || ownedByAnother(path)) throw failed;
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) throw failed;
  const bool existed = QFileInfo::exists(path);
  QByteArray before;
  if (existed) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw failed;
    before = f.readAll();
  }
  // Copies of this program wait for each other at the guard, polling every
  // few milliseconds: QSettings' own lock backs off from 100 ms, doubling,
  // so copies closing at once would queue for seconds.
  const QDeadlineTimer deadline(800);
  const WriterGuard guard(path + QStringLiteral(".writer"), deadline);
  if (!lockFree(path + QStringLiteral(".lock"), deadline)) throw failed;
  {
    const auto settings = openSettings();
    settings->setValue(kLeft, left);
    settings->setValue(kTop, top);
    settings->sync();
    // An unreadable file leaves FormatError behind, which says nothing of
    // the write; an access error means the values were not stored.
    if (settings->status() == QSettings::AccessError) throw failed;
  }
  // QSaveFile commits a small file whose flush failed on a full disk, and
  // leaves it empty: read it back, and where the values are not there, put
  // the old contents back.
  if (!writtenAsAsked(path, left, top)) {
    QFile f(path);
    if (existed && f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(before);
    if (!existed) QFile::remove(path);
    throw failed;
  }
  if (guardProbe && guard.held()) guardProbe(guard.descriptor());
}

void setGuardProbe(GuardProbe probe) { guardProbe = probe; }

ReadFault integerFrom(const QVariant& stored, int& value) {
  switch (stored.typeId()) {
    case QMetaType::Int:  // written by this program in this run
      value = stored.toInt();
      return ReadFault::none;
    case QMetaType::LongLong:  // eight bytes never fit in four
    case QMetaType::ULongLong:
      return ReadFault::failedToGetData;
    case QMetaType::QString:  // text files store every value as text
      switch (parseInteger(stored.toString(), value)) {
        case ParsedInteger::ok: return ReadFault::none;
        case ParsedInteger::tooWide: return ReadFault::failedToGetData;
        case ParsedInteger::notAnInteger: return ReadFault::invalidDataType;
      }
      break;
    default:
      break;
  }
  return ReadFault::invalidDataType;
}

ParsedInteger parseInteger(const QString& text, int& value) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
  if (i == t.size()) return ParsedInteger::notAnInteger;
  // Accumulate as a negative number so that INT_MIN fits.
  constexpr long long kMin = std::numeric_limits<int>::min();
  long long n = 0;
  bool tooWide = false;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i].unicode();
    if (c < u'0' || c > u'9') return ParsedInteger::notAnInteger;
    if (!tooWide) {
      n = n * 10 - (c - u'0');
      tooWide = n < kMin;
    }
  }
  if (tooWide || (!negative && -n > std::numeric_limits<int>::max())) return ParsedInteger::tooWide;
  value = static_cast<int>(negative ? n : -n);
  return ParsedInteger::ok;
}

}  // namespace dovetta
