// SPDX-License-Identifier: MIT
#pragma once
// How a value in the settings text file becomes an integer.

#include <QString>
#include <QVariant>

#include "app/position_store.h"

namespace dovetta {

// A stored value as an integer: a number this run wrote, or a text.
ReadFault integerFrom(const QVariant& stored, int& value);

// Every value in the file is text, parsed as a DWORD would hold it:
// optional blanks, an optional sign, decimal digits, optional blanks.
enum class ParsedInteger { ok, notAnInteger, tooWide };
ParsedInteger parseInteger(const QString& text, int& value);

}  // namespace dovetta
