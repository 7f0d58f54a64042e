// SPDX-License-Identifier: MIT
#pragma once
// HTML pages (.html, .htm, .xhtml): the text set in SPIonic, by
// <font face="SPIonic"> or by CSS font-family (in a style attribute, or in
// a <style> rule by element type, class or id), converted where it stands,
// with its font's name changed to the new one. Every other byte of the page
// stays as it was, and the page keeps the encoding it declares.

#include <QByteArray>

#include "documents/archive.h"
#include "documents/conversion.h"

namespace dovetta::documents {

// Whether the first bytes are an HTML page's: after a byte-order mark,
// blanks, comments and an XML declaration, a doctype of html or one of the
// tags a page starts with (html, head, body, p, div, font, table and a few
// more, as browsers sniff them).
bool isHtml(const QByteArray& head);

// The page with its SPIonic text converted; the bytes as they were where it
// has none. Fails with DocumentError.
QByteArray convertHtml(const QByteArray& bytes, Conversion& conversion, const DocumentLimits& limits);

}  // namespace dovetta::documents
