// SPDX-License-Identifier: MIT
#include "documents/package.h"

#include "documents/xml_part.h"

namespace dovetta::documents {
namespace {

// Answers two questions about a zip package from its XML metadata: which parts a given part points
// to, and what content type a part has. Both lookups return empty when the metadata part is
// absent; otherwise they scan its start tags once. Relationship targets come back as archive names
// without a leading slash, the form in which contentTypeOf takes its part.
const QString kRelationships = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kContentTypes = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");

// A relationship's target, relative to the folder of its source part.
QString resolved(const QString& source, const QString& target) {
  QStringList path;
  // A leading slash means the package root, so the source's folder is dropped. From
  // "word/document.xml", "../media/a.xml" gives "media/a.xml".
  if (!target.startsWith(u'/')) {
    path = source.split(u'/');
    path.removeLast();
  }
  for (const QString& segment : target.split(u'/', Qt::SkipEmptyParts)) {
    if (segment == u".") continue;
    if (segment == u"..") {
      // A ".." above the root is ignored, since removeLast needs a non-empty list.
      if (!path.isEmpty()) path.removeLast();
      continue;
    }
    path << segment;
  }
  return path.join(u'/');
}

}  // namespace

std::vector<Relationship> relationshipsOf(const Archive& archive, const QString& source, const DocumentLimits& limits) {
  const qsizetype slash = source.lastIndexOf(u'/');
  // "word/document.xml" has its relationships in "word/_rels/document.xml.rels"; without a slash,
  // left(0) leaves no folder.
  const QString rels = source.isEmpty() ? QStringLiteral("_rels/.rels")
                                        : source.left(slash + 1) + QStringLiteral("_rels/") + source.mid(slash + 1) + QStringLiteral(".rels");
  std::vector<Relationship> out;
  if (!archive.find(rels)) return out;
  const XmlText x = readXmlPart(archive, rels, limits);
  XmlScanner s(x.text, rels);
  while (s.next() != XmlScanner::Kind::done) {
    if (s.kind() != XmlScanner::Kind::start || !s.is(kRelationships, u"Relationship")) continue;
    // External targets are not archive members, so they must not be resolved as part names.
    if (s.attribute({}, u"TargetMode").value_or(QString()).compare(QStringLiteral("External"), Qt::CaseInsensitive) == 0) continue;
    out.push_back({s.attribute({}, u"Type").value_or(QString()), resolved(source, s.attribute({}, u"Target").value_or(QString()))});
  }
  return out;
}

QString contentTypeOf(const Archive& archive, const QString& part, const DocumentLimits& limits) {
  const QString types = QStringLiteral("[Content_Types].xml");
  if (!archive.find(types)) return {};
  const XmlText x = readXmlPart(archive, types, limits);
  XmlScanner s(x.text, types);
  // PartName values start with a slash, archive names do not.
  const QString name = u'/' + part;
  const QString extension = part.mid(part.lastIndexOf(u'.') + 1);
  QString byDefault;
  while (s.next() != XmlScanner::Kind::done) {
    if (s.kind() != XmlScanner::Kind::start) continue;
    if (s.is(kContentTypes, u"Override") &&
        s.attribute({}, u"PartName").value_or(QString()).compare(name, Qt::CaseInsensitive) == 0)
      return s.attribute({}, u"ContentType").value_or(QString());
    // Only remembered, not returned, because an Override for the part may still follow and wins.
    if (s.is(kContentTypes, u"Default") &&
        s.attribute({}, u"Extension").value_or(QString()).compare(extension, Qt::CaseInsensitive) == 0)
      byDefault = s.attribute({}, u"ContentType").value_or(QString());
  }
  return byDefault;
}

}  // namespace dovetta::documents
