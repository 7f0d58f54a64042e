// SPDX-License-Identifier: MIT
#pragma once
// A zip archive held in memory: every member as it is stored, compressed or
// not, so that the members nobody changes are written back byte for byte.
// Only the parts that are read are inflated, each within limits.

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include <quazip/quazipfileinfo.h>

#include "documents/document_error.h"

namespace dovetta::documents {

// Limits that no real document reaches; past one the document is refused.
struct DocumentLimits {
  qint64 partSize = qint64(512) << 20;  // uncompressed, for each part read
  qint64 ratioFrom = qint64(16) << 20;  // above this size, at most `ratio`
  qint64 ratio = 200;                   // times the compressed size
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
};

}  // namespace dovetta::documents
