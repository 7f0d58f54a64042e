// SPDX-License-Identifier: MIT
#pragma once
// WordprocessingML packages (.docx, .docm, .dotx, .dotm): the parts that
// hold text, found through the package's relationships, and their SPIonic
// runs converted with the fonts Word itself would show.

#include <QString>

#include "documents/archive.h"
#include "documents/conversion.h"

namespace dovetta::documents {

// The package's kind as an extension ("docx", "docm", "dotx", "dotm");
// fails (DocumentError) where the zip archive holds no word-processor document.
QString wordPackageKind(const Archive& archive, const DocumentLimits& limits);

void convertWordPackage(Archive& archive, Conversion& conversion, const DocumentLimits& limits);

}  // namespace dovetta::documents
