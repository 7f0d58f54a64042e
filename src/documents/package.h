// SPDX-License-Identifier: MIT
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

}  // namespace dovetta::documents
