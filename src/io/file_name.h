// SPDX-License-Identifier: MIT
#pragma once
// File names as the system stores them: bytes, which need not be UTF-8.
// Old Windows archives carry Latin-1 names such as "Th\xE8se.docx"; Qt's own
// decoding turns such a byte into U+FFFD, and the file can no longer be
// opened by the name it was listed under.
//
// Here a name's UTF-8 reads as its characters and each byte that is no part
// of UTF-8 as a lone surrogate, U+DC80 to U+DCFF (the scheme Python calls
// surrogateescape). Every name survives the round trip, and can still be
// cut, joined and compared as a QString; only the system calls below, and
// nameBytes(), may turn it back into bytes.

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace dovetta::io {

// A file's identity: its device and inode.
struct FileId {
  unsigned long long device;
  unsigned long long inode;
  friend bool operator==(const FileId&, const FileId&) = default;
};

QString nameFromBytes(const QByteArray& bytes);
QByteArray nameBytes(const QString& name);

// The local files among `urls` (as a drop gives them), by the bytes their
// URLs percent-encode: a Latin-1 name dropped from a file manager stays the
// file's own name.
QStringList localFiles(const QList<QUrl>& urls);

// For messages: each byte that is not UTF-8 as \xHH ("Pr\xE9face.txt").
QString shownName(const QString& name);

// Opens a file to read, by its name's bytes, with O_CLOEXEC and O_NOCTTY;
// -1 with errno set on failure.
int openToRead(const QString& name);

// The same for a regular file only, never waiting on a FIFO: -1 with the
// reason ("is not a regular file") in `error` for any other. With
// `expected`, the file found while a folder was read: a symbolic link is
// not followed, and a file that is no longer that one (by device and inode)
// is refused, so that a name swapped meanwhile never reads another file.
int openRegularToRead(const QString& name, QString& error, const std::optional<FileId>& expected = std::nullopt);

// The whole of a regular file, read through one descriptor; the reason on
// failure, or an empty string. A file past `limit` bytes is refused.
QString readFile(const QString& name, QByteArray& bytes, qint64 limit = qint64(1) << 31,
                 const std::optional<FileId>& expected = std::nullopt);
// The same for a descriptor already open (standard input).
QString readAll(int fd, QByteArray& bytes, qint64 limit = qint64(1) << 31);

// Makes a folder and the folders above it, as mkdir -p; the system's
// reason on failure, or an empty string. The folders below `trusted` (a
// folder above `folder`, the user's own choice) are this program's to
// make: one of them that is a symbolic link, planted there, is refused.
QString makePath(const QString& folder, const QString& trusted = {});

// The system's reason for an errno: "No such file or directory".
QString systemReason(int error);

}  // namespace dovetta::io
