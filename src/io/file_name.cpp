// SPDX-License-Identifier: MIT
#include "io/file_name.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "convert/unicode.h"

namespace dovetta::io {
namespace {

// Converts file names between the system's bytes and a QString, and does the opening, reading and
// folder making that need those bytes. nameFromBytes() turns a byte outside UTF-8 into 0xDC00 plus
// its value, so 0xE8 becomes U+DCE8, and rebuilt() undoes that for nameBytes() and shownName().
// The system calls take their paths from nameBytes(). readFile() chains openRegularToRead() and
// readAll(), and closes the descriptor that passes between them.
bool escapedByte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// A lone low surrogate: not the second half of a pair.
bool escapedAt(const QString& name, qsizetype i) {
  return escapedByte(name[i].unicode()) && (i == 0 || !name[i - 1].isHighSurrogate());
}

}  // namespace

QString nameFromBytes(const QByteArray& bytes) {
  QString name;
  name.reserve(bytes.size());
  const char* p = bytes.constData();
  const char* end = p + bytes.size();
  const char* plain = p;  // the start of the run of valid UTF-8 not yet added
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    if (const std::size_t n = unicode::utf8SequenceLength(p, end); n > 0) {
      p += n;
      continue;
    }
    // Adds the valid run before the bad byte; the next run starts after it. "Th\xE8se" gives "Th",
    // U+DCE8 and "se".
    name += QString::fromUtf8(plain, p - plain);
    // ASCII was passed over above, so the byte is at least 0x80 and the unit lands in the range
    // escapedByte() tests.
    name += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(*p)));
    plain = ++p;
  }
  if (plain == bytes.constData()) return QString::fromUtf8(bytes);
  name += QString::fromUtf8(plain, end - plain);
  return name;
}

// `name` rebuilt: its plain stretches through `plain`, each escaped byte
// through `byte`.
template <class Out, class Plain, class Byte>
Out rebuilt(const QString& name, Plain plain, Byte byte) {
  Out out;
  qsizetype from = 0;
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (!escapedAt(name, i)) continue;
    out += plain(QStringView(name).mid(from, i - from));
    out += byte(static_cast<unsigned char>(name[i].unicode() - 0xDC00));
    from = i + 1;
  }
  // The whole name where nothing was escaped, as `from` is then still 0.
  out += plain(QStringView(name).mid(from));
  return out;
}

QByteArray nameBytes(const QString& name) {
  return rebuilt<QByteArray>(name, [](QStringView s) { return s.toUtf8(); }, [](unsigned char b) { return QByteArray(1, static_cast<char>(b)); });
}

QString shownName(const QString& name) {
  return rebuilt<QString>(name, [](QStringView s) { return s.toString(); },
                          [](unsigned char b) { return QStringLiteral("\\x") + QString::number(b, 16).toUpper(); });
}

// A file URL with a host is skipped. The path is taken still percent-encoded, so %E8 decodes to
// the byte 0xE8 and not to a character.
QStringList localFiles(const QList<QUrl>& urls) {
  QStringList files;
  for (const QUrl& url : urls)
    if (url.isLocalFile() && url.host().isEmpty())
      files << nameFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
  return files;
}

int openToRead(const QString& name) {
  const QByteArray path = nameBytes(name);
  int fd;
  do fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// `error` must come in empty: after the open, an empty `error` is what marks success. The file is
// looked at twice, by name before the open and through the descriptor after it, because the name
// may be swapped in between.
int openRegularToRead(const QString& name, QString& error, const std::optional<FileId>& expected) {
  const QByteArray path = nameBytes(name);
  // A FIFO is never opened here: even an open that does not wait would meet
  // its writer, who would then write to no one and be gone for the real read.
  struct stat named {};
  // lstat() sees a link itself, which `expected` forbids; stat() follows it.
  if ((expected ? ::lstat(path.constData(), &named) : ::stat(path.constData(), &named)) != 0) {
    error = systemReason(errno);
    return -1;
  }
  if (S_ISDIR(named.st_mode)) {
    error = QStringLiteral("is a directory");
    return -1;
  }
  if (expected && S_ISLNK(named.st_mode)) {
    error = QStringLiteral("became a symbolic link after its folder was read; not followed");
    return -1;
  }
  if (!S_ISREG(named.st_mode)) {
    error = QStringLiteral("is not a regular file");
    return -1;
  }
  // Without waiting, should a FIFO have taken its place meanwhile.
  int fd;
  do fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (expected ? O_NOFOLLOW : 0));
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno == ELOOP && expected ? QStringLiteral("became a symbolic link after its folder was read; not followed") : systemReason(errno);
    return -1;
  }
  // These checks bear on the file really opened, whatever the name means by now. O_NONBLOCK served
  // only the open and is taken off again before the descriptor is handed out.
  struct stat st {};
  if (::fstat(fd, &st) != 0) error = systemReason(errno);
  else if (S_ISDIR(st.st_mode)) error = QStringLiteral("is a directory");
  else if (!S_ISREG(st.st_mode)) error = QStringLiteral("is not a regular file");
  else if (expected && (st.st_dev != expected->device || st.st_ino != expected->inode))
    error = QStringLiteral("is another file than the one its folder listed; not read");
  else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = systemReason(errno);
  if (error.isEmpty()) return fd;
  ::close(fd);
  return -1;
}

// The size from fstat() only reserves memory. The end is a read of 0 bytes, so pipes, which have
// no size to go by, work too.
QString readAll(int fd, QByteArray& bytes, qint64 limit) {
  bytes.clear();
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit) bytes.reserve(static_cast<qsizetype>(st.st_size));
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before clear(), which may change errno.
      const int error = errno;
      bytes.clear();
      return systemReason(error);
    }
    if (n == 0) return {};
    // Tested before appending, so `bytes` never holds more than `limit`; exactly `limit` bytes
    // still pass. The default of 1 << 31 is reported as 2048 MiB.
    if (bytes.size() + n > limit) {
      bytes.clear();
      return QStringLiteral("larger than %1 MiB, more than this program reads into memory").arg(limit >> 20);
    }
    bytes.append(chunk, n);
  }
}

QString readFile(const QString& name, QByteArray& bytes, qint64 limit, const std::optional<FileId>& expected) {
  QString error;
  const int fd = openRegularToRead(name, error, expected);
  if (fd < 0) return error;
  error = readAll(fd, bytes, limit);
  ::close(fd);
  return error;
}

QString makePath(const QString& folder, const QString& trusted) {
  const QByteArray path = nameBytes(folder);
  struct stat st {};
  // Each folder below the trusted one, made or found, must be a folder of
  // its own and no link to one elsewhere.
  const auto noLinkBelowTrusted = [&]() -> QString {
    const QByteArray top = nameBytes(trusted);
    if (top.isEmpty() || !path.startsWith(top + '/')) return {};
    // With `trusted` "/out" and the path "/out/a/b" this looks at "/out/a", then at the whole
    // path; "/out" itself may be a link.
    for (qsizetype slash = path.indexOf('/', top.size() + 1);; slash = path.indexOf('/', slash + 1)) {
      const QByteArray part = slash < 0 ? path : path.left(slash);
      struct stat ls {};
      if (::lstat(part.constData(), &ls) == 0 && S_ISLNK(ls.st_mode))
        return QStringLiteral("%1 is a symbolic link; outputs are not written through one").arg(nameFromBytes(part));
      if (slash < 0) return {};
    }
  };
  if (path.isEmpty() || ::stat(path.constData(), &st) == 0) {
    if (path.isEmpty()) return {};
    if (const QString link = noLinkBelowTrusted(); !link.isEmpty()) return link;
    if (S_ISDIR(st.st_mode)) return {};
    return systemReason(ENOTDIR);
  }
  // Each folder from the top down; one that appears meanwhile is fine.
  for (qsizetype slash = path.indexOf('/', 1); ; slash = path.indexOf('/', slash + 1)) {
    // The search starts past a leading slash, so "/a/b" gives "/a" and then "/a/b", never an empty
    // name.
    const QByteArray part = slash < 0 ? path : path.left(slash);
    if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST) return systemReason(errno);
    if (slash < 0) break;
  }
  // Looked at again: a link that appeared during the loop would have passed as EEXIST.
  if (const QString link = noLinkBelowTrusted(); !link.isEmpty()) return link;
  // EEXIST also comes for a plain file of that name, so the result must still prove to be a
  // folder.
  if (::stat(path.constData(), &st) != 0) return systemReason(errno);
  return S_ISDIR(st.st_mode) ? QString() : systemReason(ENOTDIR);
}

QString systemReason(int error) { return QString::fromStdString(std::generic_category().message(error)); }

}  // namespace dovetta::io
