#include "app/registry.h"

#include <limits>
#include <random>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMetaType>
#include <QThread>
#include <QVariant>

namespace dovetta {
namespace {

RegistryError error(const char* what, const QString& name) {
  return RegistryError(QString::fromLatin1(what).arg(name).toStdString());
}

// The registry on Windows and the preferences on macOS are no files of ours.
bool storedInAFile(const QSettings& settings) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  return settings.format() != QSettings::NativeFormat;
#else
  (void)settings;
  return true;
#endif
}

// QSettings locks its file while it writes, but its lock backs off from
// 100 ms, doubling each time, so copies that close at the same moment queue
// for seconds. Copies of this program wait for each other here instead,
// polling every few milliseconds. Where the guard cannot be made (an
// unwritable folder) or is held too long, go on: QSettings' own lock still
// keeps the file whole, and its write reports the error.
std::unique_ptr<QLockFile> takeWriterGuard(const QString& settingsFile) {
  const QFileInfo file(settingsFile);
  if (!file.isAbsolute() || !QDir().mkpath(file.absolutePath())) return nullptr;
  auto guard = std::make_unique<QLockFile>(settingsFile + QStringLiteral(".writer"));
  std::minstd_rand jitter(static_cast<unsigned>(QCoreApplication::applicationPid()));
  const QDeadlineTimer patience(10000);
  while (!guard->tryLock(0)) {
    if (guard->error() != QLockFile::LockFailedError || patience.hasExpired()) return nullptr;
    QThread::msleep(2 + jitter() % 6);
  }
  return guard;
}

}  // namespace

ReadFault readIntegerFault(RegistryType type, std::size_t bytes) {
  if (bytes > 4) return ReadFault::failedToGetData;
  return type == RegistryType::dword ? ReadFault::none : ReadFault::invalidDataType;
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

Registry::Registry() = default;

Registry::~Registry() = default;

bool Registry::OpenKey(const QString& key, bool /*canCreate*/) {
  settings_.reset();
  staged_.clear();
  QStringList parts = key.split(u'\\', Qt::SkipEmptyParts);
  if (parts.size() < 3 || parts.front().compare(u"Software", Qt::CaseInsensitive) != 0)
    return false;
  settings_ = std::make_unique<QSettings>(parts[1], parts[2]);
  const QString group = parts.mid(3).join(u'/');
  if (!group.isEmpty()) settings_->beginGroup(group);
  return true;
}

bool Registry::ValueExists(const QString& name) const {
  return settings_ && settings_->contains(name);
}

int Registry::ReadInteger(const QString& name) {
  if (!settings_) throw error("Invalid data type for '%1'", name);
  const QVariant v = settings_->value(name);
#ifdef Q_OS_WIN
  // The registry keeps a type with each value; QSettings shows REG_DWORD as
  // int, REG_QWORD as a 64-bit integer and the texts as QString.
  RegistryType type = RegistryType::other;
  std::size_t bytes = 0;
  switch (v.typeId()) {
    case QMetaType::Int: type = RegistryType::dword; bytes = 4; break;
    case QMetaType::LongLong: case QMetaType::ULongLong: type = RegistryType::qword; bytes = 8; break;
    case QMetaType::QString: type = RegistryType::sz; bytes = (v.toString().size() + 1) * 2; break;
    default: break;
  }
  switch (readIntegerFault(type, bytes)) {
    case ReadFault::none: return v.toInt();
    case ReadFault::failedToGetData: throw error("Failed to get data for '%1'", name);
    case ReadFault::invalidDataType: break;
  }
  throw error("Invalid data type for '%1'", name);
#else
  switch (v.typeId()) {
    case QMetaType::Int:  // written by this program in this run
      return v.toInt();
    case QMetaType::LongLong:  // eight bytes never fit in four
    case QMetaType::ULongLong:
      throw error("Failed to get data for '%1'", name);
    case QMetaType::QString: {  // text files store every value as text
      int value = 0;
      switch (parseInteger(v.toString(), value)) {
        case ParsedInteger::ok: return value;
        case ParsedInteger::tooWide: throw error("Failed to get data for '%1'", name);
        case ParsedInteger::notAnInteger: break;
      }
      break;
    }
    default:
      break;
  }
  throw error("Invalid data type for '%1'", name);
#endif
}

void Registry::WriteInteger(const QString& name, int value) {
  if (!settings_) throw error("Failed to set data for '%1'", name);
  settings_->setValue(name, value);
  staged_.append(name);
}

void Registry::CloseKey() {
  if (!settings_) return;
  const QStringList staged = std::exchange(staged_, {});
  std::unique_ptr<QLockFile> guard;
  if (!staged.isEmpty() && storedInAFile(*settings_)) guard = takeWriterGuard(settings_->fileName());
  settings_->sync();
  // An unreadable file leaves FormatError behind, which says nothing of the
  // write; only an access error means the values were not stored.
  const bool failed = !staged.isEmpty() && settings_->status() == QSettings::AccessError;
  settings_.reset();
  if (failed) throw error("Failed to set data for '%1'", staged.front());
}

}  // namespace dovetta
