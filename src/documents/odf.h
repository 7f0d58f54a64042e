// SPDX-License-Identifier: MIT
#pragma once
// OpenDocument text (.odt, .ott, flat .fodt): the SPIonic text of the body
// and of the headers and footers, each converted span set in a text style
// of the new font.

#include <QByteArray>
#include <QString>

#include "documents/archive.h"
#include "documents/conversion.h"

namespace dovetta::documents {

// "odt" or "ott" by the package's mimetype; "sxw" for the older
// StarOffice text; fails (DocumentError) for other kinds.
QString odfPackageKind(const Archive& archive, const DocumentLimits& limits);

// Whether the XML is a flat OpenDocument text.
bool isFlatOdfText(const QByteArray& head);

void convertOdfPackage(Archive& archive, Conversion& conversion, const DocumentLimits& limits);
QByteArray convertFlatOdf(const QByteArray& bytes, Conversion& conversion);

}  // namespace dovetta::documents
