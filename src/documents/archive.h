// SPDX-License-Identifier: MIT
#pragma once
// A zip archive held in memory: every member as it is stored, compressed or
// not, so that the members nobody changes are written back byte for byte.
// Only the parts that are read are inflated, each within limits.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include <quazip/quazipfileinfo.h>

#include "documents/document_error.h"

namespace dovetta::documents {

// What the documents converted at once in this process may hold inflated
// between them. A document takes its share at its first inflating: what its
// members say they hold, at most its limit in all; it gives the share back
// when its archive is gone. A share that does not fit waits for others to
// be given back. Each waits holding none, so none waits for ever.
class InflationPool {
 public:
  explicit InflationPool(qint64 capacity) : capacity_(capacity) {}
  InflationPool(const InflationPool&) = delete;
  InflationPool& operator=(const InflationPool&) = delete;

  // The one every document uses unless told otherwise.
  static InflationPool& process();

  // A share, given back when the last copy of it is gone.
  std::shared_ptr<void> take(qint64 bytes);
  qint64 inUse() const;
  qint64 capacity() const { return capacity_; }

 private:
  void give(qint64 bytes);

  const qint64 capacity_;
  qint64 used_ = 0;
  mutable std::mutex lock_;
  std::condition_variable returned_;
};

// Limits that no real document reaches; past one the document is refused.
struct DocumentLimits {
  qint64 partSize = qint64(512) << 20;  // uncompressed, for each part read
  qint64 ratioFrom = qint64(16) << 20;  // above this size, at most `ratio`
  qint64 ratio = 200;                   // times the compressed size
  qint64 total = qint64(512) << 20;     // inflated in all, of the whole document
  InflationPool* pool = &InflationPool::process();  // shared with the other documents converted at once
};

struct ArchiveMember {
  QuaZipFileInfo64 info;
  QByteArray raw;  // as stored
  int method = 0, level = 0;
  std::optional<QByteArray> replaced;  // new content, uncompressed
};

class Archive {
 public:
  // Fails (DocumentError) on a damaged archive and an encrypted member.
  static Archive read(const QByteArray& bytes);
  static bool isZip(const QByteArray& head) { return head.startsWith("PK\x03\x04"); }

  const ArchiveMember* find(const QString& name) const;
  ArchiveMember* find(const QString& name);
  // A member's content, inflated as far as the limits allow; fails past
  // them, on a damaged member and on a missing one.
  QByteArray inflate(const QString& name, const DocumentLimits& limits) const;
  // The archive with its replaced members, in their order.
  QByteArray write() const;

  std::vector<ArchiveMember> members;
  QByteArray comment;

 private:
  mutable qint64 inflated_ = 0;          // by inflate(), in all
  mutable std::shared_ptr<void> share_;  // of the pool, from the first inflate()
};

}  // namespace dovetta::documents
