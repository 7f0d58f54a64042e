// SPDX-License-Identifier: MIT
#pragma once
// One headless LibreOffice for all the older-format files of a command run:
// a private folder (its profile, the copies handed to it and what it
// makes), made once and reused; the files of one import filter go to it in
// one --convert-to call, and each is taken as soon as it is made. It runs
// in a process group of its own, under a memory limit, and a file it
// spends too long on (or runs out of memory on) has the group killed; the
// rest go on in a fresh instance.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>

#include "convert/spionic.h"
#include "io/file_name.h"
#include "documents/documents.h"

namespace dovetta::documents {

struct OfficeLimits {
  int seconds = 120;              // without a file finished, from the start or the last
  std::size_t memoryMiB = 2048;   // address space of each of its processes
};

class LibreOfficeBatch {
 public:
  // `office` is soffice's path, `target` "docx" or "odt".
  LibreOfficeBatch(QString office, QString target, OfficeLimits limits = {});
  ~LibreOfficeBatch();
  LibreOfficeBatch(const LibreOfficeBatch&) = delete;
  LibreOfficeBatch& operator=(const LibreOfficeBatch&) = delete;

  // Files to come, in the order they will be asked for, so that they go
  // to LibreOffice together; the extension tells a Works file from a Word
  // file of the same signature.
  // A file a folder walk listed comes with its identity, and is read only
  // where it still is that file.
  void add(const QString& path, const std::optional<io::FileId>& id = std::nullopt);
  // A document held in memory; its key for take().
  QString addBytes(const QByteArray& bytes, const QString& extension);

  // The made document of `path` (added, or added now), waiting until it
  // is made; or the error that tells why none was.
  struct Made {
    QByteArray bytes;
    QString error;
  };
  Made take(const QString& path);
  // The same, converted.
  DocumentOutcome convert(const QString& path, const QString& font, const convert::Options& options = {});

  // The private folder, while there is one.
  QString folder() const;
  // How many times LibreOffice was started.
  int starts() const;

 private:
  struct Entry {
    QString path;
    QByteArray bytes;  // where held in memory
    QString extension;
    std::optional<io::FileId> id;  // the file the walk listed, where it did
    bool copied = false;  // read, checked and copied into the folder
    QString filter;       // the import filter LibreOffice is told, if any
    QString own;          // the extension of its format's own
    bool resolved = false;
    QString made;  // the file LibreOffice made
    QString error;
  };
  static Entry entry(const QString& path, const QByteArray& bytes, const QString& extension);
  enum class End { finished, timedOut, outOfMemory, stopped };

  void work();
  bool makeFolder();
  void resolve(std::size_t i, QString error = {});
  void runGroup(const std::vector<std::size_t>& group);
  QString inName(std::size_t i) const;
  QString outName(std::size_t i) const;

  QString office_;
  QString target_;
  OfficeLimits limits_;
  QString folder_;
  bool freshProfile_ = false;
  std::atomic<int> slot_{-1};  // its place among the instances a signal handler stops

  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Entry> entries_;  // deque: the runner reads an entry while another is added
  QHash<QString, std::size_t> byPath_;
  std::thread runner_;
  bool running_ = false;
  bool stopping_ = false;
  int starts_ = 0;
};

// From a signal handler: kills every LibreOffice running and removes the
// private folders. Async-signal-safe.
void stopLibreOffice() noexcept;

}  // namespace dovetta::documents
