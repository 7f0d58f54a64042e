#include "app/position_store.h"
#include "app/settings_values.h"

#include <limits>
#include <memory>
#include <random>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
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

// A lock file left behind by an owner that is gone: one that names no owner
// (empty, or unreadable), or a process of this host that has ended. Qt waits
// 30 seconds before it calls such a lock stale.
bool ownerGone(QLockFile& lock, const QString& path) {
  qint64 pid = 0;
  QString host, application;
  if (!lock.getLockInfo(&pid, &host, &application)) {
    // A lock being made this very moment names nobody yet.
    const QFileInfo info(path);
    return info.lastModified().msecsTo(QDateTime::currentDateTime()) > 500;
  }
  if (host != QSysInfo::machineHostName()) return false;  // no telling from here
#ifdef Q_OS_UNIX
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#else
  return false;
#endif
}

// Takes a lock file within the deadline, removing one whose owner is gone.
// Where it cannot be taken, gives nothing back.
std::unique_ptr<QLockFile> takeLock(const QString& path, const QDeadlineTimer& deadline) {
  auto lock = std::make_unique<QLockFile>(path);
  std::minstd_rand jitter(static_cast<unsigned>(QCoreApplication::applicationPid()));
  for (;;) {
    if (lock->tryLock(0)) return lock;
    if (lock->error() != QLockFile::LockFailedError) return nullptr;  // no room, or no right, to make it
    if (ownerGone(*lock, path) && !QFile::remove(path) && QFileInfo(path).exists()) return nullptr;
    if (deadline.hasExpired()) return nullptr;
    QThread::msleep(2 + jitter() % 6);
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
  switch (integerFrom(settings.value(name), value)) {
    case ReadFault::none: return {value, std::nullopt};
    case ReadFault::invalidDataType: return {std::nullopt, text("Invalid data type for '%1'", name)};
    case ReadFault::failedToGetData: return {std::nullopt, text("Failed to get data for '%1'", name)};
  }
  return {};
}

}  // namespace

StoredPosition readPosition() {
  // What is no file cannot be read: a failed read, as of any unreadable value.
  if (kInAFile && notAFile(settingsFile())) return {{std::nullopt, text("Invalid data type for '%1'", kLeft)}, {}};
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
  if (notAFile(path)) throw failed;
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
  // so copies closing at once would queue for seconds. Without the guard
  // (held past the deadline, or a folder in its place) the write goes on
  // under QSettings' lock alone. That lock waits for ever, so it is probed
  // first: where it cannot be taken, nothing is written.
  const QDeadlineTimer deadline(800);
  const auto guard = takeLock(path + QStringLiteral(".writer"), deadline);
  if (!takeLock(path + QStringLiteral(".lock"), deadline)) throw failed;  // released again at once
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
}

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
