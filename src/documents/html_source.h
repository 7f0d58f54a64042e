// SPDX-License-Identifier: MIT
#pragma once
// An HTML page's bytes as the HTML reader needs them: the encoding the page
// is written in, its text in UTF-8 for the parser with the way back to the
// page's own bytes, and a scan of where its tags and its text stand.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <libxml/HTMLparser.h>

namespace dovetta::documents::html {

// The encoding a page is read in and written back in.
class PageEncoding {
 public:
  // By the byte-order mark; else by the page's own declaration (a meta
  // charset, a meta http-equiv Content-Type, an XML declaration), read
  // with the HTML parser; else windows-1252, as browsers read old pages
  // (UTF-8 for one that starts with an XML declaration). ISO-8859-1 and
  // US-ASCII are read as windows-1252, as browsers do. Fails
  // (DocumentError) on an encoding this program does not read.
  static PageEncoding of(const QByteArray& bytes);

  const QString& name() const { return name_; }
  // The page after its byte-order mark, in UTF-8. Fails on bytes that are
  // not in the encoding, and on NUL, which no page holds.
  std::string decode(const QByteArray& bytes) const;
  // Whether the character can be written as it is.
  bool holds(char32_t c) const;
  // The text in the encoding; every character in it must be held.
  QByteArray encode(QStringView text) const;
  // Places in decode()'s text, sorted, turned into offsets in the page.
  void toPage(std::vector<qsizetype>& places, std::string_view utf8) const;

 private:
  enum class Form { utf8, utf16le, utf16be, singleByte };
  static PageEncoding named(const std::string& label, const QString& where);
  Form form_ = Form::utf8;
  QString name_ = QStringLiteral("UTF-8");
  qsizetype bom_ = 0;
  std::array<char32_t, 256> table_{};  // for a single-byte encoding; U+FFFD where a byte means nothing
  std::unordered_map<char32_t, char> bytes_;
};

// The places of a page's markup, scanned by the HTML tokenizer's rules for
// where tags, comments and text stand. The parser decides what they mean;
// this only tells where they are (see html.cpp).
struct SourceAttribute {
  std::string name;          // lower case
  qsizetype from = 0, to = 0;  // the value as written, inside its quotes
  char quote = 0;            // '"', '\'', or 0 for a value unquoted or none
  bool valued = false;
};

struct SourceTag {
  qsizetype from = 0, to = 0;  // the start tag, from "<" to after ">"
  std::string name;          // lower case
  std::vector<SourceAttribute> attributes;
  qsizetype rawFrom = -1, rawTo = -1;  // a script's or style's text
  const SourceAttribute* attribute(std::string_view name) const;
};

struct SourceText {
  qsizetype from = 0, to = 0;
};

struct Source {
  std::vector<SourceTag> tags;    // in order
  std::vector<SourceText> texts;  // in order: the stretches between markup
};

Source scanSource(std::string_view page);

// Text or an attribute value as written, its character references read as
// the HTML parser reads them; UTF-8.
std::string resolveReferences(std::string_view written);

// libxml2's HTML parser over text in memory, read in `encoding`, calling
// the handler's callbacks with the parser's context, whose _private is
// `data`. The declarations of the page do not change the encoding.
struct ParseEnd {
  qsizetype at;       // where the parser stopped
  bool outOfMemory;
};
ParseEnd runHtmlParser(std::string_view text, const xmlSAXHandler& handler, void* data, xmlCharEncoding encoding);

// Where the parser stands in the text it reads: cheap, as it reads UTF-8
// and ISO-8859-1 without a converter of its own.
qsizetype parserPosition(xmlParserCtxtPtr parser);

// The line (from 1) of a place in the text.
int lineAt(std::string_view text, qsizetype at);

}  // namespace dovetta::documents::html
