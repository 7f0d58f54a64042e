// SPDX-License-Identifier: MIT
#include "documents/xml_part.h"

#include <algorithm>

#include <expat.h>

#include <QStringDecoder>
#include <QStringEncoder>

namespace dovetta::documents {
namespace {

// Turns the bytes of an XML part into text, scans it, applies edits by position and turns the
// result back into bytes of the same encoding. decodeXml picks the encoding and records it with
// the byte order mark and the highest character it can hold; encodeXml and XmlWriter need that
// record to write the part back. XmlScanner walks the decoded text one start, end, text or other
// piece at a time, keeping open elements and namespace bindings in step. New text must be escaped
// up to that highest character before it goes into an edit. Rewritten parts are parsed again with
// Expat before they are handed on, and a failure is thrown as DocumentError.
const QString kXmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");


// Character data as written into its characters; `bad` is set by a
// reference that is none of XML's own and no character reference.
QString unescaped(QStringView s, bool* bad = nullptr) {
  // Most strings hold no reference, so they skip the loop. Otherwise "a&lt;b" meets the & at 1 and
  // its semicolon at 4, adds one character and goes on at 5.
  if (!s.contains(u'&')) return s.toString();
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] != u'&') {
      out += s[i];
      continue;
    }
    // An & with no semicolon after it sets `bad`, and the rest is kept as written. An unknown name
    // with a semicolon also sets `bad`, but is dropped from the result.
    const qsizetype semi = s.indexOf(u';', i);
    if (semi < 0) {
      if (bad) *bad = true;
      out += s.mid(i);
      break;
    }
    const QStringView name = s.mid(i + 1, semi - i - 1);
    if (name == u"lt") out += u'<';
    else if (name == u"gt") out += u'>';
    else if (name == u"amp") out += u'&';
    else if (name == u"quot") out += u'"';
    else if (name == u"apos") out += u'\'';
    else if (name.startsWith(u'#')) {
      bool ok = false;
      const uint code = name.startsWith(u"#x") ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
      if (ok && code <= 0x10FFFF) {
        // Going through UCS-4 lets a reference above U+FFFF come out as the two surrogates that a
        // QString needs.
        const char32_t c = code;
        out += QString::fromUcs4(&c, 1);
      } else if (bad) {
        *bad = true;
      }
    } else if (bad) {
      *bad = true;
    }
    i = semi;
  }
  return out;
}

// `highest` is the last character the part's encoding can hold; those above it become hexadecimal
// references, which need only ASCII. Text and attribute values differ in the quote, the line feed
// and the tab, which are escaped for attributes alone.
QString escaped(QStringView s, char32_t highest, bool attribute) {
  // This test is the same for text and attributes, so text with a quote or a line feed takes the
  // slow path and comes out with them unchanged.
  const bool plain = std::none_of(s.begin(), s.end(), [&](QChar c) {
    return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\r' || c == u'\n' || c == u'\t' || c.unicode() > highest;
  });
  if (plain) return s.toString();
  QString out;
  out.reserve(s.size() + 8);
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == u'&') out += QStringLiteral("&amp;");
    else if (c == u'<') out += QStringLiteral("&lt;");
    else if (c == u'>') out += QStringLiteral("&gt;");
    else if (attribute && c == u'"') out += QStringLiteral("&quot;");
    else if (c == u'\r' || (attribute && (c == u'\n' || c == u'\t'))) out += QStringLiteral("&#%1;").arg(c.unicode());
    else if (c.unicode() <= highest) out += c;
    else {
      char32_t code = c.unicode();
      // A surrogate pair is one character and must become one reference: D83D DE00 gives
      // &#x1F600;. The ++i steps over the second half so that it isn't written again.
      if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) code = QChar::surrogateToUcs4(c, s[++i]);
      // toUpper is for the hexadecimal digits but also turns the x into X, which XML does not
      // accept in a reference, so that letter is put back.
      out += QStringLiteral("&#x%1;").arg(static_cast<uint>(code), 0, 16).toUpper().replace(u'X', u'x');
    }
  }
  return out;
}

// The name in `encoding = "…"` (or '…') of a declaration: letters, digits
// and ._- only, as a regular expression would take it, with none compiled
// for every part.
std::optional<QString> declaredEncoding(QByteArrayView head) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  const auto nameChar = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
  };
  // A match that isn't followed by =, a quote, a name and a closing quote is passed over, and the
  // search goes on one character later. For encoding="UTF-8" the result is UTF-8, and an empty
  // name counts as no match.
  for (qsizetype at = head.indexOf("encoding"); at >= 0; at = head.indexOf("encoding", at + 1)) {
    qsizetype i = at + 8;
    while (i < head.size() && blank(head[i])) ++i;
    if (i >= head.size() || head[i] != '=') continue;
    ++i;
    while (i < head.size() && blank(head[i])) ++i;
    if (i >= head.size() || (head[i] != '"' && head[i] != '\'')) continue;
    const qsizetype from = ++i;
    while (i < head.size() && nameChar(head[i])) ++i;
    if (i == from || i >= head.size() || (head[i] != '"' && head[i] != '\'')) continue;
    return QString::fromLatin1(head.sliced(from, i - from));
  }
  return std::nullopt;
}

}  // namespace

// The order of the tests matters: a byte order mark decides first, then the two-byte form of the
// opening "<?", and only then the declared name. With none of these, the part is read as UTF-8. A
// declaration is not consulted once one of the first two has matched.
XmlText decodeXml(const QByteArray& bytes, const QString& part) {
  XmlText x;
  // The length is passed along because two of the patterns hold zero bytes, at which a C string
  // would seem to end.
  auto starts = [&](const char* b, int n) { return bytes.size() >= n && std::equal(b, b + n, bytes.constData()); };
  QStringConverter::Encoding encoding = QStringConverter::Utf8;
  qsizetype skip = 0;
  if (starts("\xEF\xBB\xBF", 3)) {
    skip = 3;
  } else if (starts("\xFF\xFE", 2)) {
    encoding = QStringConverter::Utf16LE;
    skip = 2;
  } else if (starts("\xFE\xFF", 2)) {
    encoding = QStringConverter::Utf16BE;
    skip = 2;
  } else if (starts("<\0?\0", 4)) {
    encoding = QStringConverter::Utf16LE;
  } else if (starts("\0<\0?", 4)) {
    encoding = QStringConverter::Utf16BE;
  } else if (starts("<?xml", 5)) {
    const qsizetype end = bytes.indexOf("?>");
    // The search stays inside the declaration, so the word "encoding" further down the part can't
    // be taken for it. With no "?>" to be found, it looks at 200 bytes at most.
    if (const std::optional<QString> declared = declaredEncoding(QByteArrayView(bytes).first(std::min(bytes.size(), end < 0 ? qsizetype(200) : end)))) {
      const QString name = declared->toUpper();
      if (name == u"UTF-8" || name == u"UTF8") {
      } else if (name == u"ISO-8859-1" || name == u"ISO_8859-1" || name == u"LATIN1" || name == u"L1" ||
                 name == u"ISO-IR-100" || name == u"CP819") {
        encoding = QStringConverter::Latin1;
        x.highest = 0xFF;
      } else if (name == u"US-ASCII" || name == u"ASCII") {
        // QStringConverter has no ASCII of its own. The bytes are read as Latin-1, and any
        // character above 0x7F is refused once the text is decoded.
        encoding = QStringConverter::Latin1;
        x.highest = 0x7F;
      } else {
        throw DocumentError(QStringLiteral("%1 is written in %2, an encoding this program does not read").arg(part, *declared));
      }
    }
  }
  x.bom = bytes.left(skip);
  x.encoding = QString::fromLatin1(QStringConverter::nameForEncoding(encoding));
  if (x.highest == 0x7F) x.encoding = QStringLiteral("US-ASCII");
  // Stateless makes a sequence cut off at the end of the bytes an error, where a stateful decoder
  // would wait for more.
  QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
  x.text = decoder(QByteArrayView(bytes).sliced(skip));
  // The decoder does its work when its result is assigned to x.text, so hasError can only be asked
  // after that.
  if (decoder.hasError()) throw DocumentError(QStringLiteral("damaged: %1 is not valid %2").arg(part, x.encoding));
  if (x.highest == 0x7F && std::any_of(x.text.cbegin(), x.text.cend(), [](QChar c) { return c.unicode() > 0x7F; }))
    throw DocumentError(QStringLiteral("damaged: %1 is not valid US-ASCII").arg(part));
  return x;
}

// Reverses decodeXml: the recorded byte order mark goes back in front, since the encoder writes
// none itself. Characters the encoding can't hold are not reported here; checkedXml finds them by
// decoding again.
QByteArray encodeXml(const XmlText& how, const QString& text) {
  // US-ASCII goes out through Latin-1, just as decodeXml reads it; the two agree up to 0x7F.
  const auto encoding = QStringConverter::encodingForName(how.encoding == u"US-ASCII" ? "ISO-8859-1" : how.encoding.toLatin1().constData());
  QStringEncoder encoder(encoding.value_or(QStringConverter::Utf8), QStringConverter::Flag::Stateless);
  // Into one array, not a copy of another: a part may be tens of MiB.
  QByteArray out = encoder(text);
  if (!how.bom.isEmpty()) out.prepend(how.bom);
  return out;
}

// Returns nothing for a well-formed part, otherwise the reason as a phrase to put in a message. A
// document type declaration counts as a problem even where Expat accepts it.
std::optional<QString> xmlProblem(const QByteArray& bytes) {
  // Expat, with namespaces, reads the bytes in the encoding they declare,
  // a piece at a time, and keeps nothing of them.
  XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
  if (!parser) return QStringLiteral("no memory to parse it");
  bool doctype = false;
  XML_SetUserData(parser, &doctype);
  // Expat takes plain C function pointers, so the lambda captures nothing and reaches `doctype`
  // through the user data.
  XML_SetStartDoctypeDeclHandler(parser, [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    *static_cast<bool*>(data) = true;
  });
  constexpr qsizetype kPiece = qsizetype(1) << 20;
  XML_Status status = XML_STATUS_OK;
  for (qsizetype at = 0; status == XML_STATUS_OK && !doctype;) {
    const qsizetype n = std::min(kPiece, bytes.size() - at);
    // The last argument tells Expat that the input is complete, which is when it reports elements
    // left open. Empty input makes one call with zero bytes and is refused for having no root
    // element. Pieces of 1 MiB also keep the length within an int.
    status = XML_Parse(parser, bytes.constData() + at, static_cast<int>(n), at + n == bytes.size());
    at += n;
    if (at == bytes.size()) break;
  }
  std::optional<QString> problem;
  if (doctype) problem = QStringLiteral("it holds a document type declaration");
  else if (status != XML_STATUS_OK)
    problem = QStringLiteral("%1 at line %2").arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser))))
                  .arg(XML_GetCurrentLineNumber(parser));
  XML_ParserFree(parser);
  return problem;
}

QString escapeXmlText(QStringView s, char32_t highest) { return escaped(s, highest, false); }
QString escapeXmlAttribute(QStringView s, char32_t highest) { return escaped(s, highest, true); }

// Positions in the edits refer to the original text, so they need no shifting as earlier edits
// change its length. The stable sort keeps edits at the same position in the order given.
QString applyEdits(const QString& text, std::vector<Edit> edits) {
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.from < b.from; });
  qsizetype size = text.size();
  for (const Edit& e : edits) size += e.with.size() - (e.to - e.from);
  QString out;
  out.reserve(size);
  qsizetype at = 0;
  for (const Edit& e : edits) {
    // An edit that starts inside the one before it copies nothing and replaces only what is left.
    // On "abcdefgh", replacing 2 to 5 with X and 4 to 7 with Y gives "abXYh".
    const qsizetype from = std::max(e.from, at);
    out += QStringView(text).mid(at, from - at);
    out += e.with;
    at = std::max(at, e.to);
  }
  out += QStringView(text).mid(at);
  return out;
}

// US-ASCII is no name QStringConverter knows, so it falls back to UTF-8, whose bytes are the same
// up to 0x7F. Higher characters must already be references by then.
XmlWriter::XmlWriter(const QString& text, const XmlText& how)
    : text_(text),
      encoder_(QStringConverter::encodingForName(how.encoding.toLatin1().constData()).value_or(QStringConverter::Utf8)) {
  // Most parts are mostly ASCII; their bytes come to about what they were.
  out_.reserve(how.bom.size() + text.size() * (how.encoding.startsWith(u"UTF-16") ? 2 : 1));
  out_.append(how.bom);
}

void XmlWriter::put(QStringView s) {
  // `compared_` is how far the written text has matched the original. A piece that points at
  // exactly that place in text_ needs no comparing; others, such as an edit's replacement, are
  // compared by content. After the first difference nothing more is compared.
  if (!differs_ && s.data() != text_.constData() + compared_) differs_ = QStringView(text_).mid(compared_, s.size()) != s;
  if (!differs_) compared_ += s.size();
  // A piece at a time, so that the array grows by what is written, not by
  // the worst case of a long stretch. The encoder keeps a pair of
  // surrogates cut between two pieces.
  constexpr qsizetype kPiece = qsizetype(1) << 16;
  for (qsizetype at = 0; at < s.size(); at += kPiece) {
    const QStringView piece = s.mid(at, std::min(kPiece, s.size() - at));
    const qsizetype size = out_.size();
    // requiredSpace gives an upper bound, so the array is first grown to it and then cut back to
    // where the encoder stopped.
    out_.resize(size + encoder_.requiredSpace(piece.size()));
    char* const end = encoder_.appendToBuffer(out_.data() + size, piece);
    out_.resize(end - out_.constData());
  }
}

// Works like applyEdits but can be called again and again, with at_ carrying the position reached
// in the original. Each batch must therefore lie behind the one before it: an edit that starts
// before at_ has its text written at at_. The vector is emptied for the next batch.
void XmlWriter::write(std::vector<Edit>& edits) {
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.from < b.from; });
  for (const Edit& e : edits) {
    const qsizetype from = std::max(e.from, at_);
    put(QStringView(text_).mid(at_, from - at_));
    put(e.with);
    at_ = std::max(at_, e.to);
  }
  edits.clear();
}

// Copies the original text after the last edit, then gives the array away, so this is the last
// call on a writer.
QByteArray XmlWriter::finish() {
  put(QStringView(text_).mid(at_));
  at_ = text_.size();
  return std::move(out_);
}

// ---- The scanner ---------------------------------------------------------

XmlScanner::XmlScanner(const QString& text, const QString& part) : s_(text), part_(part) {
  // The prefix xml is bound without a declaration. No element lists it as its own here, so it
  // stays bound to the end.
  bindings_[QStringLiteral("xml")].push_back(kXmlNamespace);
}

// Moves to the next piece and sets from_ and to_ to its range in the text. fail counts lines up to
// at_, which moves only after a piece has been read, so an error names the line where the piece
// begins.
XmlScanner::Kind XmlScanner::next() {
  // A self-closing tag is reported as a start and then an end, so callers see the same pairs as
  // for separate tags. This end has an empty range, just behind the tag.
  if (pendingEnd_) {
    pendingEnd_ = false;
    from_ = to_;
    endTag();
    return kind_;
  }
  if (at_ >= s_.size()) {
    if (!open_.empty()) fail(QStringLiteral("<%1> is never closed").arg(open_.back().qualified.toString()));
    return kind_ = Kind::done;
  }
  from_ = at_;
  const QStringView rest = QStringView(s_).mid(at_);
  auto skipTo = [&](QStringView end, qsizetype after) {
    // The search begins behind the opening characters, so that they can't serve as the end too: in
    // "<!-->" the two hyphens open the comment and do not close it.
    const qsizetype i = s_.indexOf(end, at_ + after);
    if (i < 0) fail(QStringLiteral("a markup never ends"));
    at_ = i + end.size();
    to_ = at_;
  };
  if (s_[at_] == u'<') {
    const QChar second = at_ + 1 < s_.size() ? s_[at_ + 1] : QChar();
    if (second == u'/') {
      qsizetype i = at_ + 2;
      while (i < s_.size() && s_[i] != u'>') ++i;
      if (i >= s_.size()) fail(QStringLiteral("an end tag never ends"));
      QStringView name = QStringView(s_).mid(at_ + 2, i - at_ - 2);
      while (!name.isEmpty() && isBlank(name.back())) name.chop(1);
      // Names are compared as written, prefix included, since XML wants the end tag to repeat the
      // start tag's exact name.
      if (open_.empty() || name != open_.back().qualified) fail(QStringLiteral("</%1> closes no open element").arg(name.toString()));
      at_ = to_ = i + 1;
      endTag();
    } else if (second == u'?') {
      skipTo(u"?>", 2);
      kind_ = Kind::other;
    } else if (second != u'!') {
      startTag();
    } else if (rest.startsWith(u"<!--")) {
      skipTo(u"-->", 4);
      kind_ = Kind::other;
    } else if (rest.startsWith(u"<![CDATA[")) {
      skipTo(u"]]>", 9);
      // The opening takes 9 characters and the closing 3, so 12 come off the length. The content
      // is taken as it stands, because & starts no reference in a CDATA section.
      text_ = s_.mid(from_ + 9, to_ - from_ - 12);
      kind_ = Kind::text;
    } else {
      fail(rest.startsWith(u"<!DOCTYPE") ? QStringLiteral("it holds a document type declaration") : QStringLiteral("unknown markup"));
    }
  } else {
    characters();
  }
  return kind_;
}

void XmlScanner::characters() {
  qsizetype i = s_.indexOf(u'<', at_);
  if (i < 0) i = s_.size();
  bool bad = false;
  text_ = unescaped(QStringView(s_).mid(at_, i - at_), &bad);
  if (bad) fail(QStringLiteral("a reference to an unknown entity"));
  // Line ends as XML reads them. (A &#13; written as a reference stays,
  // which no word processor writes in text.)
  if (text_.contains(u'\r')) text_.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  // Between the prolog, the root element and the end of the part, only blanks may stand.
  if (open_.empty() && std::any_of(text_.cbegin(), text_.cend(), [](QChar c) { return !isBlank(c); }))
    fail(QStringLiteral("text outside the root element"));
  at_ = to_ = i;
  kind_ = Kind::text;
}

// Reads a whole start tag: its name, attributes and namespace declarations. Names and values are
// kept as views of the text, and values stay escaped until attribute or valueOf is asked for them.
void XmlScanner::startTag() {
  const QStringView s(s_);
  qsizetype i = at_ + 1;
  const qsizetype nameFrom = i;
  while (i < s.size() && !isBlank(s[i]) && s[i] != u'/' && s[i] != u'>') ++i;
  QStringView name = s.mid(nameFrom, i - nameFrom);
  if (name.isEmpty()) fail(QStringLiteral("a tag without a name"));
  const qsizetype colon = name.indexOf(u':');
  prefix_ = colon < 0 ? QStringView() : name.left(colon);
  local_ = colon < 0 ? name : name.mid(colon + 1);
  attributes_.clear();
  selfClosing_ = false;
  Open open{name, prefix_, local_, {}, {}};
  for (;;) {
    while (i < s.size() && isBlank(s[i])) ++i;
    if (i >= s.size()) fail(QStringLiteral("a tag never ends"));
    if (s[i] == u'>') {
      // tagEnd_ is the place of the > or of the / before it, right behind the last attribute and
      // any blanks.
      tagEnd_ = i;
      ++i;
      break;
    }
    if (s[i] == u'/') {
      if (i + 1 >= s.size() || s[i + 1] != u'>') fail(QStringLiteral("a stray / in a tag"));
      tagEnd_ = i;
      selfClosing_ = true;
      i += 2;
      break;
    }
    const qsizetype attributeFrom = i;
    while (i < s.size() && s[i] != u'=' && !isBlank(s[i])) ++i;
    const QStringView attributeName = s.mid(attributeFrom, i - attributeFrom);
    while (i < s.size() && isBlank(s[i])) ++i;
    if (i >= s.size() || s[i] != u'=' || attributeName.isEmpty()) fail(QStringLiteral("an attribute without a value"));
    ++i;
    while (i < s.size() && isBlank(s[i])) ++i;
    if (i >= s.size() || (s[i] != u'"' && s[i] != u'\'')) fail(QStringLiteral("an attribute value without quotes"));
    const QChar quote = s[i];
    const qsizetype valueFrom = ++i;
    while (i < s.size() && s[i] != quote && s[i] != u'<') ++i;
    if (i >= s.size() || s[i] == u'<') fail(QStringLiteral("an attribute value never ends"));
    const QStringView value = s.mid(valueFrom, i - valueFrom);
    bool bad = false;
    // The unescaped value is thrown away; this only finds bad references now, while fail can still
    // name this tag.
    if (value.contains(u'&')) unescaped(value, &bad);
    if (bad) fail(QStringLiteral("a reference to an unknown entity"));
    ++i;
    const qsizetype c = attributeName.indexOf(u':');
    Attribute a{c < 0 ? QStringView() : attributeName.left(c), c < 0 ? attributeName : attributeName.mid(c + 1), value,
                attributeFrom, i};
    if (a.prefix == u"xmlns" || (a.prefix.isEmpty() && a.local == u"xmlns")) {
      const QString bound = a.prefix.isEmpty() ? QString() : a.local.toString();
      // Each prefix has a stack of URIs, so an inner declaration hides an outer one until its
      // element ends. The default namespace is kept under the empty prefix. `open.bound` records
      // what endTag has to take off again.
      bindings_[bound].push_back(unescaped(value));
      open.bound.push_back(bound);
      cached_ = false;
      ++generation_;
    }
    attributes_.push_back(a);
  }
  at_ = to_ = i;
  // The element's name is resolved only after its attributes are read, because a declaration in a
  // tag already applies to that tag's own prefix.
  uri_ = resolve(prefix_, false);
  open.uri = uri_;
  open_.push_back(std::move(open));
  pendingEnd_ = selfClosing_;
  kind_ = Kind::start;
}

void XmlScanner::endTag() {
  kind_ = Kind::end;
  if (open_.empty()) return;
  Open& o = open_.back();
  // The names and URI come from the record made at the start tag, so an end reports the same ones
  // even when its element declared the prefix itself.
  prefix_ = o.prefix;
  local_ = o.local;
  uri_ = o.uri;
  if (!o.bound.empty()) {
    cached_ = false;
    ++generation_;
  }
  for (const QString& p : o.bound) {
    auto it = bindings_.find(p);
    it.value().pop_back();
    // A prefix without bindings is removed whole. resolve and prefixFor take the last entry of a
    // list unchecked, so no empty list may stay behind.
    if (it.value().empty()) bindings_.erase(it);
  }
  open_.pop_back();
}

QString XmlScanner::resolve(QStringView prefix, bool attribute) const {
  // An attribute without a prefix is in no namespace, whereas an element without one takes the
  // default. This has to come before the cache, which doesn't tell the two apart.
  if (attribute && prefix.isEmpty()) return {};
  // Only the latest prefix is remembered, which is enough for runs of names that share one.
  // startTag and endTag drop it whenever bindings change. An undeclared prefix gives an empty URI.
  if (cached_ && prefix == cachedPrefix_) return cachedUri_;
  cachedPrefix_ = prefix.toString();
  const auto it = bindings_.find(cachedPrefix_);
  cachedUri_ = it == bindings_.end() ? QString() : it.value().back();
  cached_ = true;
  return cachedUri_;
}

void XmlScanner::fail(const QString& why) const {
  const qsizetype line = QStringView(s_).left(std::min(at_, s_.size())).count(u'\n') + 1;
  throw DocumentError(QStringLiteral("damaged: %1 is no well-formed XML (%2, at line %3)")
                          .arg(part_.isEmpty() ? QStringLiteral("a part") : part_, why).arg(line));
}

std::optional<QString> XmlScanner::attribute(const QString& uri, QStringView local) const {
  for (const Attribute& a : attributes_)
    if (a.local == local && resolve(a.prefix, true) == uri) return unescaped(a.value);
  return std::nullopt;
}

QString XmlScanner::valueOf(const Attribute& a) { return unescaped(a.value); }

std::optional<QString> XmlScanner::prefixFor(const QString& uri) const {
  // The default namespace is passed over, as it has no prefix to write and doesn't reach
  // attributes. Only the innermost binding of a prefix counts; a URI hidden by an inner
  // declaration is not found through it.
  for (auto it = bindings_.cbegin(); it != bindings_.cend(); ++it)
    if (!it.key().isEmpty() && it.value().back() == uri) return it.key();
  return std::nullopt;
}

// Does nothing unless the scanner stands on a start. Afterwards it stands on that element's own
// end, and the following next() goes on behind it.
void XmlScanner::skipElement() {
  if (kind_ != Kind::start) return;
  // Comparing depths, not names, keeps a nested element of the same name from ending the skip
  // early.
  const int until = depth() - 1;
  while (next() != Kind::done)
    if (kind_ == Kind::end && depth() == until) return;
}

// Gives the prefix with its colon, and the declaration to add if the URI has no prefix here. That
// declaration begins with a space, so it can go directly behind a tag's name or an attribute.
XmlNames namesFor(const XmlScanner& at, const QString& uri, const QString& wanted) {
  if (const auto p = at.prefixFor(uri)) return {*p + u':', {}};
  return {wanted + u':', QStringLiteral(" xmlns:%1=\"%2\"").arg(wanted, uri)};
}

XmlText readXmlPart(const Archive& archive, const QString& part, const DocumentLimits& limits) {
  // Its well-formedness is checked as it is read.
  return decodeXml(archive.inflate(part, limits), part);
}

void storeXmlPart(Archive& archive, const QString& part, const XmlText& how, const QString& text) {
  // The part must be in the archive, since the result of find is used unchecked. The right side is
  // evaluated first, so a part that checkedXml refuses leaves `replaced` as it was.
  archive.find(part)->replaced = checkedXml(part, how, text);
}

namespace {

// A rewritten part that does not parse: the part as read is to blame where
// it did not parse either.
[[noreturn]] void refuse(const QString& part, const XmlText& how, const QString& problem) {
  // The original text is encoded and parsed again only on this failing path, so a good conversion
  // doesn't pay for it.
  if (const auto before = xmlProblem(encodeXml(how, how.text)))
    throw DocumentError(QStringLiteral("damaged: %1 is no well-formed XML (%2)").arg(part, *before));
  throw DocumentError(QStringLiteral("%1 would not be well-formed XML after conversion (%2); nothing written").arg(part, problem));
}

}  // namespace

QByteArray checkedXml(const QString& part, const XmlText& how, const QString& text) {
  const QByteArray bytes = encodeXml(how, text);
  // Parsed again from the bytes that will be written: a part that would not
  // read back as what was meant stops the whole document.
  bool same = true;
  // Latin-1 and ASCII can lose characters without breaking the XML: a euro sign left unescaped
  // would become a question mark and still parse. Decoding again and comparing finds that. For
  // ASCII, a character from 0x80 to 0xFF makes decodeXml throw, which counts as the same failure.
  if (how.highest < 0x10FFFF) {
    try {
      same = decodeXml(bytes, part).text == text;
    } catch (const DocumentError&) {
      same = false;
    }
  }
  const auto problem = same ? xmlProblem(bytes) : std::optional<QString>(QStringLiteral("its encoding cannot hold the text"));
  if (!problem) return bytes;
  refuse(part, how, *problem);
}

// For bytes that are already encoded. There is no text to compare them with, so characters above
// `how.highest` must have been escaped earlier.
QByteArray checkedXmlBytes(const QString& part, const XmlText& how, QByteArray bytes) {
  if (const auto problem = xmlProblem(bytes)) refuse(part, how, *problem);
  return bytes;
}

}  // namespace dovetta::documents
