#include "app/position_store.h"

#include <limits>
#include <memory>
#include <random>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMetaType>
#include <QSettings>
#include <QThread>
#include <QVariant>

namespace dovetta {
namespace {

const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");

std::unique_ptr<QSettings> openSettings() {
  auto settings = std::make_unique<QSettings>(QStringLiteral("Marnholt"), QStringLiteral("Dovetta"));
  settings->beginGroup(QStringLiteral("StartUp"));
  return settings;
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

StoredPosition readPosition() {
  const auto settings = openSettings();
  return {readValue(*settings, kLeft), readValue(*settings, kTop)};
}

void writePosition(int left, int top) {
  const auto settings = openSettings();
  settings->setValue(kLeft, left);
  settings->setValue(kTop, top);
  std::unique_ptr<QLockFile> guard;
  if (storedInAFile(*settings)) guard = takeWriterGuard(settings->fileName());
  settings->sync();
  // An unreadable file leaves FormatError behind, which says nothing of the
  // write; only an access error means the values were not stored.
  if (settings->status() == QSettings::AccessError) throw StoreError(text("Failed to set data for '%1'", kLeft));
}

ReadFault integerFrom(const QVariant& stored, int& value) {
#ifdef Q_OS_WIN
  // The registry keeps a type with each value; QSettings shows REG_DWORD as
  // int, REG_QWORD as a 64-bit integer and the texts as QString.
  RegistryType type = RegistryType::other;
  std::size_t bytes = 0;
  switch (stored.typeId()) {
    case QMetaType::Int: type = RegistryType::dword; bytes = 4; break;
    case QMetaType::LongLong: case QMetaType::ULongLong: type = RegistryType::qword; bytes = 8; break;
    case QMetaType::QString: type = RegistryType::sz; bytes = (stored.toString().size() + 1) * 2; break;
    default: break;
  }
  const ReadFault fault = readIntegerFault(type, bytes);
  if (fault == ReadFault::none) value = stored.toInt();
  return fault;
#else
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
#endif
}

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

}  // namespace dovetta
