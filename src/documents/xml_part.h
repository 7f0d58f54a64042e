// SPDX-License-Identifier: MIT
#pragma once
// One XML part of a document, edited in place: decoded in the encoding it
// declares, read as tokens that know where they stand in the text, changed
// by a list of edits written in one pass, and encoded back as it came.

#include <algorithm>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringEncoder>
#include <QStringView>

#include "documents/archive.h"
#include "documents/document_error.h"

namespace dovetta::documents {

// The text of a part and how its bytes were written.
struct XmlText {
  QString text;
  QByteArray bom;           // kept as it was
  QString encoding;         // UTF-8, UTF-16LE, UTF-16BE, ISO-8859-1, US-ASCII
  char32_t highest = 0x10FFFF;  // beyond it, characters are written as references
};

// Decodes a part; fails on an encoding this program does not read and on
// bytes that are not in the encoding declared.
XmlText decodeXml(const QByteArray& bytes, const QString& part);
QByteArray encodeXml(const XmlText& how, const QString& text);

// Whether the bytes are well-formed XML in the encoding they declare;
// refuses document type declarations, which no word processor writes and
// which entity tricks need.
std::optional<QString> xmlProblem(const QByteArray& bytes);

// XML's white space, and whether a text has anything else.
inline bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
inline bool hasLetters(QStringView s) { return std::any_of(s.cbegin(), s.cend(), [](QChar c) { return !isBlank(c); }); }

// Escaped for element content or for an attribute value in double quotes,
// with characters beyond `highest` as character references.
QString escapeXmlText(QStringView s, char32_t highest = 0x10FFFF);
QString escapeXmlAttribute(QStringView s, char32_t highest = 0x10FFFF);

struct Edit {
  qsizetype from, to;  // the range replaced, in the text's characters
  QString with;
};

// The text with its edits, in one pass. Edits at one place keep their order.
QString applyEdits(const QString& text, std::vector<Edit> edits);

// A part's text with its edits, encoded as the part came while the part is
// still being read, so that the rewritten part is never held as a second
// QString beside the first. Edits are handed over in batches, each of which
// stands wholly at or after the edits before it (a batch in itself may be
// in any order); within the batches' order it writes what applyEdits would.
// Only for encodings that hold every character (UTF-8 and UTF-16), where
// nothing needs to be read back to tell that the bytes hold the text.
class XmlWriter {
 public:
  XmlWriter(const QString& text, const XmlText& how);
  // Writes the text up to and through these edits, and empties them.
  void write(std::vector<Edit>& edits);
  // Whether the text as written so far, with the rest to come unchanged, is
  // the text as read.
  bool unchanged() const { return !differs_ && compared_ == at_; }
  // The whole part's bytes, its mark of byte order first.
  QByteArray finish();

 private:
  void put(QStringView s);

  const QString& text_;
  QStringEncoder encoder_;
  QByteArray out_;
  qsizetype at_ = 0;        // how much of the text the edits have passed
  qsizetype compared_ = 0;  // how much of the text the output so far matches
  bool differs_ = false;
};

// Tokens of a part, with their places, names resolved through the
// namespaces in scope. An element written <a/> comes as a start and an end
// token, the end at the same place. Where the part is no well-formed XML as
// far as this reading can tell (an end tag that closes no element, an
// element never closed, an unknown reference, a document type declaration),
// next() fails with a DocumentError that names the part.
class XmlScanner {
 public:
  enum class Kind { start, end, text, other, done };
  struct Attribute {
    QStringView prefix, local, value;  // value as written, not yet unescaped
    qsizetype from, to;                // the attribute as written
  };

  explicit XmlScanner(const QString& text, const QString& part = {});

  Kind next();
  Kind kind() const { return kind_; }
  qsizetype from() const { return from_; }
  qsizetype to() const { return to_; }
  // Start and end tags.
  QStringView prefix() const { return prefix_; }
  QStringView local() const { return local_; }
  const QString& uri() const { return uri_; }
  bool is(const QString& uri, QStringView local) const { return local_ == local && uri_ == uri; }
  // Start tags: where attributes may be inserted (before "/>" or ">"), and
  // whether it is written <a/>.
  qsizetype tagEnd() const { return tagEnd_; }
  bool selfClosing() const { return selfClosing_; }
  const std::vector<Attribute>& attributes() const { return attributes_; }
  std::optional<QString> attribute(const QString& uri, QStringView local) const;
  QString uriOf(const Attribute& a) const { return resolve(a.prefix, true); }
  static QString valueOf(const Attribute& a);
  // Text: the characters, references resolved, CDATA sections unwrapped.
  const QString& text() const { return text_; }
  int depth() const { return static_cast<int>(open_.size()); }
  // A prefix bound to `uri` where the scanner stands, other than the
  // default namespace.
  std::optional<QString> prefixFor(const QString& uri) const;
  // Changes whenever a namespace is bound or unbound.
  unsigned generation() const { return generation_; }
  // Skips to the end token of the element just started.
  void skipElement();

 private:
  QString resolve(QStringView prefix, bool attribute) const;
  [[noreturn]] void fail(const QString& why) const;
  void startTag();
  void endTag();
  void characters();

  const QString& s_;
  QString part_;
  qsizetype at_ = 0;
  Kind kind_ = Kind::other;
  qsizetype from_ = 0, to_ = 0, tagEnd_ = 0;
  QStringView prefix_, local_;
  QString uri_, text_;
  bool selfClosing_ = false, pendingEnd_ = false;
  std::vector<Attribute> attributes_;
  // Namespaces in scope: each prefix's bindings, innermost last, and for
  // each open element the prefixes it bound.
  QHash<QString, std::vector<QString>> bindings_;
  // The last prefix resolved, while no binding changes.
  mutable QString cachedPrefix_, cachedUri_;
  mutable bool cached_ = false;
  unsigned generation_ = 0;
  struct Open {
    QStringView qualified, prefix, local;
    QString uri;
    std::vector<QString> bound;
  };
  std::vector<Open> open_;
};

// Names for an element or attribute in a namespace at a place in a part:
// the document's own prefix, or one declared on the element written.
struct XmlNames {
  QString prefix;        // with its colon, such as "w:"
  QString declaration;   // such as ` xmlns:w="…"`, where the prefix was unbound
};
XmlNames namesFor(const XmlScanner& at, const QString& uri, const QString& wanted);

// ---- Parts of an archive -------------------------------------------------

// A part's XML, decoded and checked.
XmlText readXmlPart(const Archive& archive, const QString& part, const DocumentLimits& limits);

// A rewritten part's bytes, encoded as it came, once they parse again;
// fails (DocumentError) where they do not.
QByteArray checkedXml(const QString& part, const XmlText& how, const QString& text);

// A rewritten part's bytes as XmlWriter made them, once they parse again;
// fails (DocumentError) where they do not, as checkedXml does.
QByteArray checkedXmlBytes(const QString& part, const XmlText& how, QByteArray bytes);

// Checks a rewritten part, encodes it as it came and stores it in the archive.
void storeXmlPart(Archive& archive, const QString& part, const XmlText& how, const QString& text);

}  // namespace dovetta::documents
