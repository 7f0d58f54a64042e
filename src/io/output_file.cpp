// SPDX-License-Identifier: MIT
#include "io/output_file.h"

#include "io/file_name.h"

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>

namespace dovetta::io {
namespace {


// The umask, without setting it: umask() can only be read by changing it,
// which would race with files other threads create meanwhile.
mode_t currentUmask() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
      if (!line.startsWith("Umask:")) continue;
      bool ok = false;
      const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
      if (ok) return static_cast<mode_t>(value);
    }
  }
  const mode_t old = ::umask(022);
  ::umask(old);
  return old;
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The file as it is on disk equals `expected`.
bool readsBack(int fd, const QByteArray& expected) {
  QByteArray buffer(std::min<qsizetype>(expected.size() + 1, 1 << 20), Qt::Uninitialized);
  qsizetype at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer.data(), static_cast<std::size_t>(buffer.size()), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return at == expected.size();
    if (at + n > expected.size() || std::memcmp(buffer.constData(), expected.constData() + at, static_cast<std::size_t>(n)) != 0)
      return false;
    at += n;
  }
}

}  // namespace

// The temporary files under way, where a signal handler can read them
// without locks or allocation.
struct Unfinished {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 a live name
  char name[4096];
};

namespace {

// A place for every job a run may have at once (--jobs goes to 1024), and
// for the single output of the command line.
Unfinished unfinished[1040];

// Set by the sweep: no temporary file is made after it. `making` counts the
// threads between their look at `stopping` and the moment their file is
// remembered, which the sweep waits out.
std::atomic<bool> stopping{false};
std::atomic<int> making{0};

OutputHook beforeNaming = nullptr;

Unfinished* remember(const QByteArray& name) {
  if (name.size() >= static_cast<qsizetype>(sizeof Unfinished::name)) return nullptr;
  for (Unfinished& u : unfinished) {
    int free = 0;
    if (!u.state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(u.name, name.constData(), static_cast<std::size_t>(name.size()) + 1);
    u.state = 2;
    return &u;
  }
  return nullptr;
}

void forget(Unfinished*& u) {
  if (u) u->state = 0;
  u = nullptr;
}

// Holds SIGINT, SIGTERM and SIGHUP back from this thread while a temporary
// file is made and remembered, so that the sweep never runs in the middle on
// this thread (where it would wait for itself), and another thread's sweep
// sees the file or stops it from being made.
class Making {
 public:
  Making() {
    sigset_t held;
    sigemptyset(&held);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, s);
    pthread_sigmask(SIG_BLOCK, &held, &old_);
    ++making;
  }
  ~Making() {
    --making;
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  Making(const Making&) = delete;
  Making& operator=(const Making&) = delete;

 private:
  sigset_t old_;
};

// The name beside the target that a temporary file takes: hidden, and short
// enough for the folder's limit on a name however long the target's is.
QByteArray temporaryName(const QByteArray& folder, const QByteArray& base) {
  constexpr qsizetype kBaseKept = 200;  // NAME_MAX is 255: room for the dots and the random part
  return folder + "/." + base.left(kBaseKept) + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
}

// Gives the finished temporary file the target's name: over a regular file
// where that was asked for, otherwise only while the name is free. Neither
// follows a link at the target.
int putInPlace(const QByteArray& temporary, const QByteArray& target, bool replace) {
  if (replace) return ::rename(temporary.constData(), target.constData()) == 0 ? 0 : errno;
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A file system that cannot rename so: a hard link fails where the name
  // is taken, and the temporary name goes after.
  if (::link(temporary.constData(), target.constData()) != 0) return errno;
  ::unlink(temporary.constData());
  return 0;
}

}  // namespace

void removeUnfinishedOutputs() noexcept {
  stopping = true;
  while (making.load() > 0) {
  }
  for (Unfinished& u : unfinished)
    if (u.state == 2) ::unlink(u.name);
}

void setBeforeNamingHook(OutputHook hook) { beforeNaming = hook; }

OutputFile::~OutputFile() { discard(); }

QString OutputFile::failed(int error) {
  discard();
  return QStringLiteral("%1: %2").arg(path_, systemReason(error));
}

void OutputFile::discard() {
  if (ownFd_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ownFd_ = false;
  if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
  temporary_.clear();
  forget(unfinished_);
}

QString OutputFile::open(const QString& path, OutputRules rules) {
  discard();
  // Messages name what the user sees: "standard output", not "-".
  path_ = path == u"-" ? QStringLiteral("standard output") : path;
  target_.clear();
  written_ = 0;
  replace_ = rules.replace;
  if (path == u"-") {
    fd_ = STDOUT_FILENO;
    return {};
  }
  const QByteArray name = nameBytes(path);
  struct stat st {};
  if (::lstat(name.constData(), &st) == 0) {
    const bool link = S_ISLNK(st.st_mode);
    // Through a link only to a FIFO or device, as a shell's > goes to
    // /dev/stdout; never to a file or a folder's file to be replaced.
    if (link && ::stat(name.constData(), &st) != 0) {
      if (errno == ENOENT) return QStringLiteral("%1: is a symbolic link to nothing").arg(path);
      return failed(errno);
    }
    if (S_ISDIR(st.st_mode)) return QStringLiteral("%1: is a directory").arg(path);
    if ((S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) && rules.streams) {
      // Written into as the shell's > would; a FIFO waits here for its reader.
      do fd_ = ::open(name.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (link ? 0 : O_NOFOLLOW));
      while (fd_ < 0 && errno == EINTR);
      if (fd_ < 0) return failed(errno);
      ownFd_ = true;
      return {};
    }
    if (link) return QStringLiteral("%1: is a symbolic link; not followed").arg(path);
    if (!S_ISREG(st.st_mode)) return QStringLiteral("%1: is not a regular file").arg(path);
    if (!rules.replace) return failed(EEXIST);
    mode_ = st.st_mode & 07777;
  } else {
    if (errno != ENOENT) return failed(errno);
    mode_ = 0666 & ~currentUmask();
  }
  target_ = name;

  const qsizetype slash = target_.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray() : target_.left(slash);
  const QByteArray base = target_.mid(slash + 1);
  // Readable by the owner alone until whole; the final mode comes at finish().
  const Making making;
  if (stopping) return failed(EINTR);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray candidate = temporaryName(folder, base);
    do fd_ = ::open(candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ >= 0) {
      ownFd_ = true;
      temporary_ = candidate;
      unfinished_ = remember(candidate);
      // One that no signal could find is not kept.
      if (!unfinished_) return failed(candidate.size() >= 4096 ? ENAMETOOLONG : EMFILE);
      return {};
    }
    if (errno != EEXIST) return failed(errno);
  }
  return failed(EEXIST);
}

QString OutputFile::write(const char* data, std::size_t size) {
  if (fd_ < 0) return QStringLiteral("%1: not open").arg(path_);
  if (!writeAll(fd_, data, size)) return failed(errno);
  written_ += size;
  return {};
}

QString OutputFile::finish(const QByteArray* expected) {
  if (fd_ < 0) return QStringLiteral("%1: not open").arg(path_);
  if (temporary_.isEmpty()) {
    // A stream or device: its writes were checked; a close can still fail
    // (a full disk behind a device, a network file system).
    const bool closed = !ownFd_ || ::close(fd_) == 0;
    const int error = errno;
    fd_ = -1;
    ownFd_ = false;
    return closed ? QString() : QStringLiteral("%1: %2").arg(path_, systemReason(error));
  }
  struct stat st {};
  if (::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0) return failed(errno);
  if (::fstat(fd_, &st) != 0) return failed(errno);
  if (static_cast<std::size_t>(st.st_size) != written_) return failed(EIO);
  if (expected && !readsBack(fd_, *expected)) return failed(EIO);
  const int fd = fd_;
  fd_ = -1;
  ownFd_ = false;
  if (::close(fd) != 0) return failed(errno);
  if (beforeNaming) beforeNaming(target_);
  if (const int error = putInPlace(temporary_, target_, replace_); error != 0) return failed(error);
  temporary_.clear();
  forget(unfinished_);
  return {};
}

QString writeOutputFile(const QString& path, const QByteArray& bytes, OutputRules rules) {
  OutputFile out;
  if (QString error = out.open(path, rules); !error.isEmpty()) return error;
  if (QString error = out.write(bytes); !error.isEmpty()) return error;
  return out.finish(&bytes);
}

std::optional<FileId> regularFileId(const QString& path) {
  struct stat st {};
  const int result = path == u"-" ? ::fstat(STDIN_FILENO, &st) : ::stat(nameBytes(path).constData(), &st);
  if (result != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileId{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

bool sameFile(const QString& a, const QString& b) {
  const auto x = regularFileId(a);
  return x && x == regularFileId(b);
}

}  // namespace dovetta::io
