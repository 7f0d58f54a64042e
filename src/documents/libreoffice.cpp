// SPDX-License-Identifier: MIT
#include "documents/libreoffice.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "documents/formats.h"
#include "io/file_name.h"

namespace dovetta::documents {
namespace {

// ---- What a signal handler may reach ------------------------------------------

// A LibreOffice under way: its process group and its folder, for a handler
// that must stop it and clean up without taking a lock or allocating.
struct Instance {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a folder
  std::atomic<pid_t> group{0};
  char folder[4096];
};
Instance instances[32];

// Removes the tree `name` under the folder `parent`, with system calls only:
// async-signal-safe, and no symbolic link followed.
void removeAt(int parent, const char* name, int depth) {
  if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT || depth > 24) return;
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  // Entries removed while the folder is read may hide others: read it again
  // until it can go.
  for (int pass = 0; pass < 4; ++pass) {
    ::lseek(fd, 0, SEEK_SET);
    alignas(8) char buffer[2048];
    for (;;) {
      const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        // struct linux_dirent64: inode (8), offset (8), length (2), type (1), name.
        unsigned short length;
        std::memcpy(&length, buffer + at + 16, sizeof length);
        const char* entry = buffer + at + 19;
        at += length;
        if (!std::strcmp(entry, ".") || !std::strcmp(entry, "..")) continue;
        removeAt(fd, entry, depth + 1);
      }
    }
    if (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno != ENOTEMPTY) break;
  }
  ::close(fd);
}

void removeTree(const char* path) { removeAt(AT_FDCWD, path, 0); }

int remember(const QByteArray& folder) {
  if (folder.size() >= static_cast<qsizetype>(sizeof Instance::folder)) return -1;
  for (int i = 0; i < static_cast<int>(std::size(instances)); ++i) {
    int free = 0;
    if (!instances[i].state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(instances[i].folder, folder.constData(), static_cast<std::size_t>(folder.size()) + 1);
    instances[i].group = 0;
    instances[i].state = 2;
    return i;
  }
  return -1;  // more at once than places: such a folder may be left after a signal
}

// ---- The processes -------------------------------------------------------------

// The processes of `group`, from /proc.
std::vector<pid_t> members(pid_t group) {
  std::vector<pid_t> found;
  DIR* d = ::opendir("/proc");
  if (!d) return found;
  while (const dirent* e = ::readdir(d)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.read(1024);
    // pid (name) state ppid pgrp ...: the name may hold blanks and brackets.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) continue;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() > 2 && fields[2].toLong() == group) found.push_back(static_cast<pid_t>(pid));
  }
  ::closedir(d);
  return found;
}

// The largest address space any of them has had, in KiB.
std::size_t peakKiB(const std::vector<pid_t>& pids) {
  std::size_t peak = 0;
  for (const pid_t pid : pids) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmPeak:")) peak = std::max<std::size_t>(peak, line.mid(7).trimmed().split(' ').value(0).toULongLong());
  }
  return peak;
}

// Whether a made package is there whole: it ends in the zip's directory.
bool wholeZip(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  const qsizetype at = bytes.lastIndexOf("PK\x05\x06");
  return at >= 0 && bytes.size() - at >= 22;
}

const QString kSaveAsDocx = QStringLiteral("save it as .docx in your word processor, then convert that");

}  // namespace

void stopLibreOffice() noexcept {
  for (Instance& i : instances) {
    if (i.state != 2) continue;
    if (const pid_t group = i.group; group > 0) ::kill(-group, SIGKILL);
    removeTree(i.folder);
  }
}

LibreOfficeBatch::LibreOfficeBatch(QString office, QString target, OfficeLimits limits)
    : office_(std::move(office)), target_(std::move(target)), limits_(limits) {}

LibreOfficeBatch::~LibreOfficeBatch() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  if (slot_ >= 0)
    if (const pid_t group = instances[slot_].group; group > 0) ::kill(-group, SIGKILL);
  if (runner_.joinable()) runner_.join();
  if (!folder_.isEmpty()) removeTree(QFile::encodeName(folder_).constData());
  if (slot_ >= 0) instances[slot_].state = 0;
}

LibreOfficeBatch::Entry LibreOfficeBatch::entry(const QString& path, const QByteArray& bytes, const QString& extension) {
  Entry e;
  e.path = path;
  e.bytes = bytes;
  e.extension = extension;
  return e;
}

void LibreOfficeBatch::add(const QString& path, const std::optional<io::FileId>& id) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (byPath_.contains(path)) return;
  byPath_.insert(path, entries_.size());
  entries_.push_back(entry(path, {}, QFileInfo(path).suffix()));
  entries_.back().id = id;
}

QString LibreOfficeBatch::addBytes(const QByteArray& bytes, const QString& extension) {
  const std::lock_guard<std::mutex> hold(lock_);
  // A key no file's path can be: paths hold no control characters here.
  const QString key = QStringLiteral("\x01held %1").arg(entries_.size());
  byPath_.insert(key, entries_.size());
  entries_.push_back(entry(key, bytes, extension));
  return key;
}

QString LibreOfficeBatch::folder() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return folder_;
}

int LibreOfficeBatch::starts() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return starts_;
}

LibreOfficeBatch::Made LibreOfficeBatch::take(const QString& path) {
  std::unique_lock<std::mutex> hold(lock_);
  if (!byPath_.contains(path)) {
    byPath_.insert(path, entries_.size());
    entries_.push_back(entry(path, {}, QFileInfo(path).suffix()));
  }
  const std::size_t i = byPath_.value(path);
  if (!running_ && !entries_[i].resolved) {
    if (runner_.joinable()) runner_.join();  // it set running_ last, and holds no lock
    running_ = true;
    runner_ = std::thread(&LibreOfficeBatch::work, this);
  }
  changed_.wait(hold, [&] { return entries_[i].resolved; });
  Made made;
  made.error = entries_[i].error;
  const QString file = std::exchange(entries_[i].made, QString());
  hold.unlock();
  if (made.error.isEmpty()) {
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
      made.error = QStringLiteral("an older format LibreOffice could not read; ") + kSaveAsDocx;
    else
      made.bytes = f.readAll();
    QFile::remove(file);
  }
  return made;
}

DocumentOutcome LibreOfficeBatch::convert(const QString& path, const QString& font, const convert::Options& options) {
  const Made made = take(path);
  DocumentOutcome outcome;
  if (!made.error.isEmpty()) {
    outcome.error = made.error;
    return outcome;
  }
  outcome = convertDocumentBytes(made.bytes, font, {}, options);
  if (outcome.error.isEmpty()) outcome.note = QStringLiteral("read through LibreOffice and written as .%1").arg(target_);
  return outcome;
}

QString LibreOfficeBatch::inName(std::size_t i) const { return QStringLiteral("%1/in/%2.%3").arg(folder_).arg(i).arg(entries_[i].own); }
QString LibreOfficeBatch::outName(std::size_t i) const { return QStringLiteral("%1/out/%2.%3").arg(folder_).arg(i).arg(target_); }

void LibreOfficeBatch::resolve(std::size_t i, QString error) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    Entry& e = entries_[i];
    e.resolved = true;
    e.error = std::move(error);
    if (e.error.isEmpty()) e.made = outName(i);
  }
  QFile::remove(inName(i));
  changed_.notify_all();
}

bool LibreOfficeBatch::makeFolder() {
  if (!folder_.isEmpty()) return true;
  // mkdtemp makes it readable by its owner alone.
  QByteArray name = QFile::encodeName(QDir::tempPath() + QStringLiteral("/dovetta-office-XXXXXX"));
  if (!::mkdtemp(name.data())) return false;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    folder_ = QFile::decodeName(name);
  }
  slot_ = remember(name);
  return QDir().mkpath(folder_ + QStringLiteral("/in")) && QDir().mkpath(folder_ + QStringLiteral("/out"));
}

void LibreOfficeBatch::work() {
  for (;;) {
    // Every file not yet copied is read, checked and copied; then the first
    // waiting file's filter names the group that goes to LibreOffice.
    std::vector<std::size_t> fresh;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].resolved && !entries_[i].copied) fresh.push_back(i);
    }
    const bool folder = makeFolder();
    for (const std::size_t i : fresh) {
      QString path, extension;
      QByteArray bytes;
      std::optional<io::FileId> id;
      {
        const std::lock_guard<std::mutex> hold(lock_);
        path = entries_[i].path;
        extension = entries_[i].extension;
        bytes = entries_[i].bytes;
        id = entries_[i].id;
      }
      if (!folder) {
        resolve(i, QStringLiteral("cannot make a temporary folder for LibreOffice"));
        continue;
      }
      if (bytes.isEmpty())
        if (const QString error = io::readFile(path, bytes, qint64(1) << 31, id); !error.isEmpty()) {
          resolve(i, QStringLiteral("cannot read it: %1").arg(error));
          continue;
        }
      // LibreOffice reads any file at all, as text where it knows no
      // better: only what starts as a word processor's file goes to it.
      const Format* format = formatOf(bytes.left(4096), extension);
      if (!format || format->convert) {
        resolve(i, QStringLiteral("an older format; %1 (its content is of no kind LibreOffice reads)").arg(kSaveAsDocx));
        continue;
      }
      // Under a plain name of its own, with its format's own extension:
      // LibreOffice reads some names as options, and the input's own may
      // not even be UTF-8.
      const std::string_view own = format->extensions.substr(0, format->extensions.find(' '));
      {
        const std::lock_guard<std::mutex> hold(lock_);
        entries_[i].copied = true;
        entries_[i].filter = QLatin1String(format->libreOfficeFilter.data(), static_cast<qsizetype>(format->libreOfficeFilter.size()));
        entries_[i].own = QLatin1String(own.data(), static_cast<qsizetype>(own.size()));
        entries_[i].bytes.clear();
      }
      QFile copy(inName(i));
      if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.flush())
        resolve(i, QStringLiteral("cannot make a copy of it for LibreOffice"));
    }
    std::vector<std::size_t> group;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      const Entry* first = nullptr;
      for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (e.resolved || !e.copied) continue;
        if (!first) first = &e;
        if (e.filter == first->filter) group.push_back(i);
      }
      if (group.empty() || stopping_) {
        for (Entry& e : entries_)
          if (!e.resolved && stopping_) e.resolved = true, e.error = QStringLiteral("stopped");
        running_ = false;
        changed_.notify_all();
        return;
      }
    }
    runGroup(group);
  }
}

void LibreOfficeBatch::runGroup(const std::vector<std::size_t>& group) {
  const QString profile = folder_ + QStringLiteral("/profile");
  if (freshProfile_) removeTree(QFile::encodeName(profile).constData());
  freshProfile_ = false;

  // Percent-encoded whole: LibreOffice waits for ever on a profile URL with
  // a blank in it, as a temporary folder's name may have ("Dovetta Converter").
  std::vector<QByteArray> arguments{QFile::encodeName(office_),
                                    QStringLiteral("-env:UserInstallation=%1").arg(QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded)).toUtf8(),
                                    "--headless", "--norestore", "--nolockcheck"};
  QString filter;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    filter = entries_[group.front()].filter;
  }
  if (!filter.isEmpty()) arguments.push_back("--infilter=" + filter.toUtf8());
  arguments.push_back("--convert-to");
  arguments.push_back(target_.toUtf8());
  arguments.push_back("--outdir");
  arguments.push_back(QFile::encodeName(folder_ + QStringLiteral("/out")));
  for (const std::size_t i : group) arguments.push_back(QFile::encodeName(inName(i)));
  std::vector<char*> argv;
  for (QByteArray& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  const auto failAll = [&](const QString& error) {
    for (const std::size_t i : group) resolve(i, error);
  };
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return failAll(QStringLiteral("cannot start LibreOffice: %1").arg(io::systemReason(errno)));
  rlimit memory{};
  memory.rlim_cur = memory.rlim_max = static_cast<rlim_t>(limits_.memoryMiB) << 20;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // In the child only what is safe after a fork: its own process group,
    // so that whatever it starts is killed with it, and the memory limit.
    ::setpgid(0, 0);
    if (limits_.memoryMiB > 0) ::setrlimit(RLIMIT_AS, &memory);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  if (pid < 0) {
    ::close(out[0]);
    return failAll(QStringLiteral("cannot start LibreOffice: %1").arg(io::systemReason(errno)));
  }
  ::setpgid(pid, pid);
  if (slot_ >= 0) instances[slot_].group = pid;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    ++starts_;
  }
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);

  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(limits_.seconds);
  const std::size_t limitKiB = limits_.memoryMiB << 10;
  // LibreOffice says one line of each file it reads, in order: "convert
  // IN -> OUT ..." once it has read it, or that it could not; the file
  // before is made by then.
  std::size_t events = 0;
  bool lastRead = false;
  QByteArray pending;
  std::vector<pid_t> pids;
  int polls = 0;
  End end = End::finished;
  int status = 0;
  bool exited = false;
  const auto overLimit = [&] {
    if (limitKiB == 0) return false;
    pids = members(pid);
    return peakKiB(pids) >= limitKiB / 8 * 7;
  };
  const auto finishRead = [&] {
    if (lastRead) resolve(group[events - 1], QFile::exists(outName(group[events - 1])) ? QString() : QStringLiteral("an older format LibreOffice could not read; ") + kSaveAsDocx);
    lastRead = false;
  };
  const auto readLines = [&] {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) pending.append(buffer, n);
    for (qsizetype nl; end == End::finished && (nl = pending.indexOf('\n')) >= 0;) {
      const QByteArray line = pending.left(nl);
      pending.remove(0, nl + 1);
      const bool read = line.startsWith("convert "), unread = line.startsWith("Error: source file could not be loaded");
      if ((!read && !unread) || events >= group.size()) continue;
      finishRead();
      deadline = Clock::now() + std::chrono::seconds(limits_.seconds);
      if (read) {
        ++events;
        lastRead = true;
      } else if (overLimit()) {
        end = End::outOfMemory;
      } else {
        resolve(group[events++], QStringLiteral("an older format LibreOffice could not read; ") + kSaveAsDocx);
      }
    }
  };
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    ::poll(&p, 1, 50);
    readLines();
    if (end != End::finished) break;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      if (stopping_) {
        end = End::stopped;
        break;
      }
    }
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      readLines();
      break;
    }
    if (Clock::now() > deadline) {
      end = End::timedOut;
      break;
    }
    if (limitKiB > 0) {
      if (polls++ % 10 == 0) pids = members(pid);
      if (peakKiB(pids) >= limitKiB / 8 * 7) {
        end = End::outOfMemory;
        break;
      }
    }
  }
  // The whole group, whatever it left running.
  ::kill(-pid, SIGKILL);
  if (!exited) ::waitpid(pid, &status, 0);
  if (slot_ >= 0) instances[slot_].group = 0;
  ::close(out[0]);
  if (end == End::stopped) return;

  if (exited && events == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127)
    return failAll(QStringLiteral("LibreOffice (%1) does not start").arg(office_));
  // The file at hand when it ended: the last one read where what it made
  // is not whole, else the next.
  if (lastRead && (exited || wholeZip(outName(group[events - 1])))) finishRead();
  const std::size_t atHand = lastRead ? events - 1 : events;
  if (atHand >= group.size()) return;
  freshProfile_ = true;  // a killed LibreOffice may have left its profile half written
  switch (end) {
    case End::timedOut:
      resolve(group[atHand], QStringLiteral("LibreOffice did not finish within %1 s; %2").arg(limits_.seconds).arg(kSaveAsDocx));
      break;
    case End::outOfMemory:
      resolve(group[atHand], QStringLiteral("LibreOffice ran out of memory on it (its limit is %1 MiB); %2").arg(limits_.memoryMiB).arg(kSaveAsDocx));
      break;
    default:
      resolve(group[atHand], QStringLiteral("LibreOffice stopped while reading it; ") + kSaveAsDocx);
      break;
  }
  // The rest wait for a fresh LibreOffice.
}

}  // namespace dovetta::documents
