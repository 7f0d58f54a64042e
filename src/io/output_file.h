// SPDX-License-Identifier: MIT
#pragma once
// Writing a program's output where a user names it, as safely as the target
// allows.
//
// A regular file, or a name not there yet, gets an atomic write: a temporary
// file beside it, every write checked, synced to disk and read back, then
// put in place under the target's name, so that the target holds either its
// old bytes or all the new ones. A FIFO or a character device (/dev/null,
// /dev/stdout, a terminal) is opened and written into, as a shell
// redirection does, and is never replaced. A directory, a block device or a
// socket is refused.
//
// A symbolic link to a file is never followed, and never replaced: another
// user may plant one in a folder that root writes into. Without `replace`
// the name is taken only while it is free: a file that appears there after
// the look, whatever it is, stays and the output fails ("File exists"). With
// it, a regular file is replaced by the rename, which never follows a link.
//
// A new file gets the permissions `cp` gives, 0666 less the umask; a file
// written over keeps its mode.
//
// Every function that can fail returns an error line "PATH: reason", with
// the system's reason where there is one ("No space left on device"), or an
// empty string on success.

#include <cstddef>
#include <optional>

#include <QByteArray>
#include <QString>

#include "io/file_name.h"

namespace dovetta::io {

struct OutputRules {
  bool replace = true;  // a regular file of that name may be written over
  bool streams = true;  // a FIFO or character device there is written into
};

QString writeOutputFile(const QString& path, const QByteArray& bytes, OutputRules rules = {});

struct Unfinished;

// The same rules for an output written piece by piece, with "-" for
// standard output. Nothing is in place before finish(); an output dropped
// unfinished (by discard() or the destructor) leaves a regular target as it
// was. A FIFO or device has seen the bytes written so far.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  QString open(const QString& path, OutputRules rules = {});
  QString write(const char* data, std::size_t size);
  QString write(const QByteArray& bytes) { return write(bytes.constData(), static_cast<std::size_t>(bytes.size())); }
  QString finish() { return finish(nullptr); }
  void discard();
  // Whether finish() would rename a file over the target (false for a
  // stream or device, which has seen the bytes already).
  bool replacesFile() const { return !temporary_.isEmpty(); }

 private:
  friend QString writeOutputFile(const QString& path, const QByteArray& bytes, OutputRules rules);
  // With `expected`, the file is read back and compared before the rename.
  QString finish(const QByteArray* expected);
  QString failed(int error);

  QString path_;          // as given, for messages
  QByteArray target_;     // what the rename goes over; empty for a stream
  QByteArray temporary_;  // the file beside it
  int fd_ = -1;
  bool ownFd_ = false;  // false for standard output
  unsigned mode_ = 0;   // of the finished file
  bool replace_ = true;
  std::size_t written_ = 0;
  Unfinished* unfinished_ = nullptr;  // where a signal handler finds temporary_
};

// Removes the temporary files of outputs under way, for a handler of
// SIGINT or SIGTERM to call before the program dies: async-signal-safe.
// From then on no output makes a temporary file: open() fails. One that
// another thread is making at the moment is waited for, then removed.
void removeUnfinishedOutputs() noexcept;

// For tests: called with the target between the look at it and the moment
// the output takes its name, where another user could plant a file.
using OutputHook = void (*)(const QByteArray& target);
void setBeforeNamingHook(OutputHook hook);

// Of the file the path names, through symbolic links; "-" is standard input.
// Only regular files count, so that two names of one terminal or pipe are
// no clash.
std::optional<FileId> regularFileId(const QString& path);

// Whether both paths name one regular file, by device and inode.
bool sameFile(const QString& a, const QString& b);

}  // namespace dovetta::io
