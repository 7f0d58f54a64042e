// SPDX-License-Identifier: MIT
#include "documents/archive.h"

#include <algorithm>

#include <QBuffer>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <quazip/zip.h>
#include <zlib.h>

namespace dovetta::documents {
namespace {

// Reads a zip into memory with its members still as stored, inflates one on request within limits,
// and writes all of them back, recompressing just the replaced ones. Bytes go from Archive::read
// through find and inflate to the caller, and back through a member's `replaced` to write. The
// pool is shared between threads under its lock. An Archive has no lock, and even its const
// inflate changes the running total and the share, so one archive must not be inflated from two
// threads at once.
constexpr char kPlainNames[] = "ISO-8859-1";
constexpr uint kUtf8Names = 0x800;  // general purpose flag 11: the name is UTF-8

DocumentError damaged(const QString& what) { return DocumentError(QStringLiteral("damaged: %1").arg(what)); }

// The shift rounds down: 1.5 MiB is given as "1 MiB". Below 1 MiB the bytes are exact.
QString mebibytes(qint64 bytes) {
  return bytes >= (qint64(1) << 20) ? QStringLiteral("%1 MiB").arg(bytes >> 20) : QStringLiteral("%1 bytes").arg(bytes);
}

}  // namespace

InflationPool& InflationPool::process() {
  // Twice what one document may hold: two of the largest at once, or many
  // ordinary ones.
  static InflationPool pool(qint64(1) << 30);
  return pool;
}

std::shared_ptr<void> InflationPool::take(qint64 bytes) {
  // A request above the whole capacity could never meet the wait below; cut down, it waits until
  // nothing else is in use. The deleter captures the cut figure, so give() takes off just what was
  // added here.
  bytes = std::min(bytes, capacity_);
  std::unique_lock<std::mutex> hold(lock_);
  returned_.wait(hold, [&] { return used_ + bytes <= capacity_; });
  used_ += bytes;
  // Not null, so that the archive can tell it holds one.
  return std::shared_ptr<void>(this, [bytes](InflationPool* pool) { pool->give(bytes); });
}

void InflationPool::give(qint64 bytes) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    used_ -= bytes;
  }
  // Waiters want different amounts: waking a single one whose share still does not fit could leave
  // another asleep whose share does.
  returned_.notify_all();
}

qint64 InflationPool::inUse() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return used_;
}

Archive Archive::read(const QByteArray& bytes) {
  Archive archive;
  QBuffer buffer;
  buffer.setData(bytes);
  QuaZip zip(&buffer);
  // Names without the zip's UTF-8 flag are bytes of some code page: read
  // as Latin-1, they are written back as the same bytes.
  zip.setFileNameCodec(kPlainNames);
  if (!zip.open(QuaZip::mdUnzip)) throw DocumentError(QStringLiteral("damaged or password-protected: it is no readable zip archive"));
  archive.comment = zip.getComment().toUtf8();
  for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
    ArchiveMember m;
    if (!zip.getCurrentFileInfo(&m.info)) throw damaged(QStringLiteral("a member cannot be read"));
    // Bit 0 of the flags marks an encrypted member.
    if (m.info.flags & 1) throw DocumentError(QStringLiteral("password-protected: save it without a password first"));
    QuaZipFile file(&zip);
    // The last argument opens the member raw: readAll() gives the compressed bytes, and the method
    // and level are kept for write() to pass on.
    if (!file.open(QIODevice::ReadOnly, &m.method, &m.level, true)) throw damaged(QStringLiteral("%1 cannot be read").arg(m.info.name));
    m.raw = file.readAll();
    file.close();
    if (file.getZipError() != UNZ_OK) throw damaged(QStringLiteral("%1 cannot be read").arg(m.info.name));
    archive.members.push_back(std::move(m));
  }
  // The loop ends alike after the last member and on a failed step; the zip's error tells the two
  // apart.
  if (zip.getZipError() != UNZ_OK) throw damaged(QStringLiteral("its directory cannot be read"));
  return archive;
}

const ArchiveMember* Archive::find(const QString& name) const {
  // An exact match goes first, so that members whose names differ in case alone can each be
  // reached. Of equal names the first wins.
  for (const ArchiveMember& m : members)
    if (m.info.name == name) return &m;
  // Part names in a package compare without regard to case.
  for (const ArchiveMember& m : members)
    if (m.info.name.compare(name, Qt::CaseInsensitive) == 0) return &m;
  return nullptr;
}

ArchiveMember* Archive::find(const QString& name) {
  return const_cast<ArchiveMember*>(static_cast<const Archive*>(this)->find(name));
}

QByteArray Archive::inflate(const QString& name, const DocumentLimits& limits) const {
  const ArchiveMember* m = find(name);
  if (!m) throw damaged(QStringLiteral("it has no %1").arg(name));
  // Replaced content is already uncompressed, so it counts toward no limit and takes no share.
  if (m->replaced) return *m->replaced;
  const qint64 raw = m->raw.size();
  // Each refusal names its rule.
  const qint64 declared = static_cast<qint64>(m->info.uncompressedSize);
  if (declared > limits.partSize)
    throw DocumentError(QStringLiteral("refused: %1 would inflate to more than %2 (more than any real document holds)")
                            .arg(name, mebibytes(limits.partSize)));
  // With the default limits, 20 MiB declared from 50 KiB stored is refused, as 200 times 50 KiB is
  // under 10 MiB; from 200 KiB it passes, at about 39 MiB.
  if (declared > limits.ratioFrom && declared > raw * limits.ratio)
    throw DocumentError(QStringLiteral("refused: %1 would inflate to more than %2 times its compressed size, and past %3 "
                                       "(more than any real document holds)")
                            .arg(name)
                            .arg(limits.ratio)
                            .arg(mebibytes(limits.ratioFrom)));
  // Each call counts, so a part inflated twice is counted twice.
  if (inflated_ + declared > limits.total)
    throw DocumentError(QStringLiteral("refused: its parts would inflate to more than %1 in all (more than any real document holds)")
                            .arg(mebibytes(limits.total)));
  if (limits.pool && !share_) {
    qint64 all = 0;
    // Stored members are left out, as `raw` holds them already. The cap of 2^40 a member keeps
    // sizes made up in the directory from overflowing the sum.
    for (const ArchiveMember& member : members)
      if (!member.replaced && member.method != 0) all += static_cast<qint64>(std::min<quint64>(member.info.uncompressedSize, quint64(1) << 40));
    share_ = limits.pool->take(std::min(all, limits.total));
  }
  inflated_ += declared;
  // The directory's size bounds the inflating: a member that would grow
  // past it is damaged, or a bomb that hides its size.
  auto larger = [&] { return damaged(QStringLiteral("%1 is larger than the archive says").arg(name)); };
  QByteArray out;
  out.reserve(declared);
  if (m->method == 0) {
    out = m->raw;
  } else if (m->method == Z_DEFLATED) {
    z_stream z{};
    // Negative window bits mean bare deflate data, which is how a zip stores it, without zlib's
    // header and trailer.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw damaged(QStringLiteral("%1 cannot be read").arg(name));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m->raw.constData()));
    z.avail_in = static_cast<uInt>(m->raw.size());
    char chunk[1 << 16];
    int status = Z_OK;
    while (status == Z_OK) {
      z.next_out = reinterpret_cast<Bytef*>(chunk);
      z.avail_out = sizeof chunk;
      status = ::inflate(&z, Z_NO_FLUSH);
      const qsizetype made = static_cast<qsizetype>(sizeof chunk - z.avail_out);
      // A stream cut short ends here, when the input is used up and nothing more comes out. zlib's
      // state has no destructor, so inflateEnd() must come before each throw.
      if ((status != Z_OK && status != Z_STREAM_END) || (status == Z_OK && made == 0 && z.avail_in == 0)) {
        inflateEnd(&z);
        throw damaged(QStringLiteral("%1 cannot be inflated").arg(name));
      }
      // Checked before appending, so `out` never outgrows the size reserved for it.
      if (out.size() + made > declared) {
        inflateEnd(&z);
        throw larger();
      }
      out.append(chunk, made);
    }
    inflateEnd(&z);
  } else {
    throw DocumentError(QStringLiteral("%1 is compressed in a way this program does not read").arg(name));
  }
  // Stored members skip the loop's check, so their size is first compared here.
  if (out.size() != declared) throw larger();
  if (crc32(0, reinterpret_cast<const Bytef*>(out.constData()), static_cast<uInt>(out.size())) != m->info.crc)
    throw damaged(QStringLiteral("%1 fails its checksum").arg(name));
  return out;
}

QByteArray Archive::write() const {
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  {
    QuaZip zip(&buffer);
    auto failed = [] { return DocumentError(QStringLiteral("the new archive cannot be built")); };
    zip.setFileNameCodec(kPlainNames);
    if (!zip.open(QuaZip::mdCreate)) throw failed();
    if (!comment.isEmpty()) zip.setComment(QString::fromUtf8(comment));
    for (const ArchiveMember& m : members) {
      // Starts from the info as read, so that the member's name, date and attributes carry over.
      QuaZipNewInfo info(m.info);
      // Each member's name keeps its encoding and its flag. QuaZip takes
      // the flag from the archive's own settings, made at open, so they
      // are set here member by member.
      const bool utf8 = (m.info.flags & kUtf8Names) != 0;
      zip.setUtf8Enabled(utf8);
      if (utf8) zipSetFlags(zip.getZipFile(), kUtf8Names);
      else zipClearFlags(zip.getZipFile(), kUtf8Names);
      QuaZipFile file(&zip);
      bool ok;
      if (m.replaced) {
        info.uncompressedSize = static_cast<quint64>(m.replaced->size());
        // A member stored uncompressed (ODF's mimetype) stays so.
        const int method = m.method == 0 ? 0 : Z_DEFLATED;
        ok = file.open(QIODevice::WriteOnly, info, nullptr, 0, method, Z_DEFAULT_COMPRESSION) &&
             file.write(*m.replaced) == m.replaced->size();
      } else {
        // Written raw, the data is not inflated, so its checksum and uncompressed size must come
        // from the info as read. The replaced branch passes 0 and leaves the checksum to be
        // computed.
        ok = file.open(QIODevice::WriteOnly, info, nullptr, m.info.crc, m.method, m.level, true) &&
             file.write(m.raw) == m.raw.size();
      }
      file.close();
      if (!ok || file.getZipError() != ZIP_OK) throw failed();
    }
    // Closing writes the central directory, so the error is checked once more afterwards, before
    // the buffer is handed out.
    zip.close();
    if (zip.getZipError() != ZIP_OK) throw failed();
  }
  return buffer.data();
}

}  // namespace dovetta::documents
