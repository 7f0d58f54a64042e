#pragma once
// What a package says about its parts: relationships (_rels) and content
// types, shared by the WordprocessingML reader and format detection.

#include <vector>

#include <QString>

#include "documents/archive.h"
#include "documents/xml_part.h"

namespace dovetta::documents {

struct Relationship {
  QString type;    // the full type URI
  QString target;  // the part's name in the archive, resolved
};

// The relationships of `source` ("" for the package), from its _rels part,
// internal targets only; none where the part has no _rels.
std::vector<Relationship> relationshipsOf(const Archive& archive, const QString& source, const DocumentLimits& limits);

// The content type [Content_Types].xml gives a part, or "".
QString contentTypeOf(const Archive& archive, const QString& part, const DocumentLimits& limits);

// A part's XML, decoded and checked.
XmlText readXmlPart(const Archive& archive, const QString& part, const DocumentLimits& limits);

// A rewritten part's bytes, encoded as it came, once they parse again;
// fails (DocumentError) where they do not.
QByteArray checkedXml(const QString& part, const XmlText& how, const QString& text);

// Checks a rewritten part, encodes it as it came and stores it in the archive.
void storeXmlPart(Archive& archive, const QString& part, const XmlText& how, const QString& text);

}  // namespace dovetta::documents
