// SPDX-License-Identifier: MIT
#include "documents/html_source.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include <iconv.h>

#include <QList>

#include "convert/unicode.h"
#include "documents/document_error.h"
#include <libxml/parserInternals.h>

namespace dovetta::documents::html {
namespace {

// HTML's five blanks, tested by hand rather than with std::isspace, which follows the locale and
// also counts the vertical tab.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Only ASCII letters change, so the bytes of a multi-byte UTF-8 character pass through untouched
// and a lowered string keeps its length and offsets.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) { return lower(a) == lower(b); });
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

// The result is a view into the same characters, so it lives no longer than what it was cut from.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// ---- The declaration --------------------------------------------------------

// The encoding a meta element's content names: "text/html; charset=…".
std::optional<std::string> charsetOfContent(std::string_view content) {
  // For "text/html; charset=greek" the word is found at 11, i moves to 18 for the "=", and the
  // value runs from 19 to the end, giving "greek".
  for (std::size_t at = 0;;) {
    std::size_t i = at;
    while (i < content.size() && !startsWithNoCase(content.substr(i), "charset")) ++i;
    if (i >= content.size()) return std::nullopt;
    i += 7;
    while (i < content.size() && isSpace(content[i])) ++i;
    // The word without "=" after it is no declaration, so the search goes on behind it. Each round
    // moves at least the seven letters forward, which is what ends the loop.
    if (i >= content.size() || content[i] != '=') {
      at = i;
      continue;
    }
    ++i;
    while (i < content.size() && isSpace(content[i])) ++i;
    if (i >= content.size()) return std::nullopt;
    if (content[i] == '"' || content[i] == '\'') {
      const std::size_t end = content.find(content[i], i + 1);
      // A quote that never closes names no encoding, rather than one running to the end of the
      // content.
      if (end == std::string_view::npos) return std::nullopt;
      return std::string(content.substr(i + 1, end - i - 1));
    }
    std::size_t end = i;
    while (end < content.size() && !isSpace(content[end]) && content[end] != ';') ++end;
    return std::string(content.substr(i, end - i));
  }
}

// The first meta element of the head that names an encoding, found by the
// HTML parser reading the bytes as ISO-8859-1, which every byte is and in
// which the markup of any ASCII-compatible page reads as it is written.
struct Prescan {
  // Stays unset when no meta element names an encoding, which lets PageEncoding::of go on to its
  // next source.
  std::optional<std::string> charset;
};

// Called by libxml2 for each start tag. The context is the parser itself, because runHtmlParser
// sets userData so, and the Prescan comes through _private. Names are compared in lower case
// because libxml2's HTML parser hands them over lowered.
void prescanStart(void* context, const xmlChar* name, const xmlChar** attributes) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  auto* scan = static_cast<Prescan*>(parser->_private);
  try {
    const std::string_view element = reinterpret_cast<const char*>(name);
    // The body ends the search: a meta element after it does not count, and the rest of a long
    // page need not be parsed.
    if (element == "body") {
      xmlStopParser(parser);
      return;
    }
    if (element != "meta" || !attributes) return;
    std::optional<std::string> charset, content;
    bool contentType = false;
    // The array alternates names and values and ends with a null name. The values are gathered
    // first and judged after the loop, since http-equiv and content may stand in either order.
    for (const xmlChar** a = attributes; *a; a += 2) {
      const std::string_view attribute = reinterpret_cast<const char*>(a[0]);
      // An attribute written without a value has a null here, from which no string_view may be
      // made.
      const std::string_view value = a[1] ? reinterpret_cast<const char*>(a[1]) : "";
      if (attribute == "charset") charset = std::string(trimmed(value));
      else if (attribute == "http-equiv") contentType = lowered(trimmed(value)) == "content-type";
      else if (attribute == "content") content = std::string(value);
    }
    // A charset attribute outranks content, and content counts only beside an http-equiv of
    // content-type, so a description that happens to mention "charset=" is not taken for a
    // declaration.
    if (!charset && contentType && content) charset = charsetOfContent(*content);
    if (charset) {
      scan->charset = charset;
      xmlStopParser(parser);
    }
  } catch (...) {
    // An exception must not unwind through the C frames of libxml2, so it ends here and the parse
    // is stopped instead.
    xmlStopParser(parser);
  }
}

std::optional<std::string> metaCharset(const QByteArray& bytes) {
  Prescan scan;
  // Zeroed, so the one callback set below is the only one the parser calls.
  xmlSAXHandler handler{};
  handler.startElement = prescanStart;
  runHtmlParser(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), handler, &scan,
                XML_CHAR_ENCODING_8859_1);
  return scan.charset;
}

// The encoding of an XML declaration at the start, if it names one; an
// empty one where it names none.
std::optional<std::string> xmlDeclarationEncoding(std::string_view s) {
  // The blank after "<?xml" is required, so that "<?xml-stylesheet" is not read as a declaration.
  if (!s.starts_with("<?xml") || s.size() < 6 || !isSpace(s[5])) return std::nullopt;
  const std::size_t end = s.find("?>");
  // Without a closing "?>" the search is held to the first 1024 bytes, so that the word "encoding"
  // far down in the text is not picked up.
  const std::string_view declaration = s.substr(0, end == std::string_view::npos ? std::min<std::size_t>(s.size(), 1024) : end);
  const std::size_t at = declaration.find("encoding");
  // From here on the page is known to be XML, so the failures return an empty string and not
  // nullopt: of() reads the empty string as UTF-8, and nullopt as windows-1252.
  if (at == std::string_view::npos) return std::string();
  std::size_t i = at + 8;
  while (i < declaration.size() && isSpace(declaration[i])) ++i;
  if (i >= declaration.size() || declaration[i] != '=') return std::string();
  ++i;
  while (i < declaration.size() && isSpace(declaration[i])) ++i;
  if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return std::string();
  const std::size_t close = declaration.find(declaration[i], i + 1);
  if (close == std::string_view::npos) return std::string();
  return std::string(declaration.substr(i + 1, close - i - 1));
}

// ---- Encodings --------------------------------------------------------------

// The labels browsers know each encoding by, and the name iconv knows it by.
struct Known {
  std::string_view name, iconvName, labels;
};
// The labels are matched against a lowered word, so they must be in lower case with single blanks
// between them. The iconv name is empty for UTF-8 and windows-1252, which named() handles without
// iconv; any other entry needs one.
constexpr Known kKnown[] = {
    {"UTF-8", "", "utf-8 utf8 unicode-1-1-utf-8 unicode11utf8 unicode20utf8 x-unicode20utf8"},
    // A page read as bytes cannot be UTF-16, whatever it says: browsers
    // read it as UTF-8.
    {"UTF-8", "", "utf-16 utf-16le utf-16be unicode ucs-2 csunicode iso-10646-ucs-2 unicodefeff unicodefffe"},
    {"windows-1252", "",
     "windows-1252 cp1252 x-cp1252 iso-8859-1 iso8859-1 iso88591 iso_8859-1 iso_8859-1:1987 iso-ir-100 l1 latin1 "
     "csisolatin1 ibm819 cp819 us-ascii ascii ansi_x3.4-1968"},
    {"ISO-8859-7", "ISO-8859-7",
     "iso-8859-7 iso8859-7 iso88597 iso_8859-7 iso_8859-7:1987 iso-ir-126 greek greek8 elot_928 ecma-118 csisolatingreek sun_eu_greek"},
    {"windows-1253", "WINDOWS-1253", "windows-1253 cp1253 x-cp1253"},
    {"windows-1250", "WINDOWS-1250", "windows-1250 cp1250 x-cp1250"},
    {"windows-1251", "WINDOWS-1251", "windows-1251 cp1251 x-cp1251"},
    {"windows-1254", "WINDOWS-1254", "windows-1254 cp1254 x-cp1254 iso-8859-9 iso8859-9 iso88599 iso_8859-9 latin5 l5"},
    {"windows-1255", "WINDOWS-1255", "windows-1255 cp1255 x-cp1255"},
    {"windows-1256", "WINDOWS-1256", "windows-1256 cp1256 x-cp1256"},
    {"windows-1257", "WINDOWS-1257", "windows-1257 cp1257 x-cp1257"},
    {"windows-1258", "WINDOWS-1258", "windows-1258 cp1258 x-cp1258"},
    {"windows-874", "WINDOWS-874", "windows-874 dos-874 tis-620 iso-8859-11 iso8859-11 iso885911"},
    {"ISO-8859-2", "ISO-8859-2", "iso-8859-2 iso8859-2 iso88592 iso_8859-2 latin2 l2"},
    {"ISO-8859-3", "ISO-8859-3", "iso-8859-3 iso8859-3 iso88593 iso_8859-3 latin3 l3"},
    {"ISO-8859-4", "ISO-8859-4", "iso-8859-4 iso8859-4 iso88594 iso_8859-4 latin4 l4"},
    {"ISO-8859-5", "ISO-8859-5", "iso-8859-5 iso8859-5 iso88595 iso_8859-5 cyrillic"},
    {"ISO-8859-6", "ISO-8859-6", "iso-8859-6 iso8859-6 iso88596 iso_8859-6 arabic"},
    {"ISO-8859-8", "ISO-8859-8", "iso-8859-8 iso8859-8 iso88598 iso_8859-8 hebrew iso-8859-8-i"},
    {"ISO-8859-10", "ISO-8859-10", "iso-8859-10 iso8859-10 iso885910 latin6 l6"},
    {"ISO-8859-13", "ISO-8859-13", "iso-8859-13 iso8859-13 iso885913"},
    {"ISO-8859-14", "ISO-8859-14", "iso-8859-14 iso8859-14 iso885914"},
    {"ISO-8859-15", "ISO-8859-15", "iso-8859-15 iso8859-15 iso885915 iso_8859-15 latin9 l9"},
    {"ISO-8859-16", "ISO-8859-16", "iso-8859-16"},
    {"KOI8-R", "KOI8-R", "koi8-r koi8_r koi koi8 cskoi8r"},
    {"KOI8-U", "KOI8-U", "koi8-u koi8-ru"},
    {"IBM866", "IBM866", "ibm866 866 cp866 csibm866"},
    {"macintosh", "MACINTOSH", "macintosh mac x-mac-roman csmacintosh"},
};

// Walks each blank-separated list and compares whole words, so "latin1" does not match a longer
// label that begins with it. Null when no entry has the label.
const Known* knownAs(std::string_view label) {
  const std::string wanted = lowered(trimmed(label));
  for (const Known& k : kKnown)
    for (std::string_view rest = k.labels; !rest.empty();) {
      const std::size_t blank = rest.find(' ');
      if (rest.substr(0, blank) == wanted) return &k;
      rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
  return nullptr;
}

// Each byte of a single-byte encoding on its own, through iconv.
bool readTable(const char* iconvName, std::array<char32_t, 256>& table) {
  iconv_t cd = iconv_open("UTF-32LE", iconvName);
  // iconv_open reports failure with the value -1, not with null.
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[16];
    char* inp = &in;
    char* outp = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    // Puts the converter back in its initial state, so that what one byte left behind cannot
    // colour the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const std::size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // A byte counts only if it was consumed and gave exactly one UTF-32 unit of four bytes.
    // Anything else is marked U+FFFD, which named() then leaves out of the way back.
    if (done == static_cast<std::size_t>(-1) || inLeft != 0 || sizeof out - outLeft != 4) {
      table[static_cast<std::size_t>(b)] = 0xFFFD;
    } else {
      table[static_cast<std::size_t>(b)] = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    }
  }
  // Closed before the check below, so that both returns leave no converter open.
  iconv_close(cd);
  // Only an encoding whose first half is ASCII keeps the markup as it is written.
  for (int b = 0; b < 128; ++b)
    if (table[static_cast<std::size_t>(b)] != static_cast<char32_t>(b)) return false;
  return true;
}

}  // namespace

// ---- PageEncoding -----------------------------------------------------------

PageEncoding PageEncoding::named(const std::string& label, const QString& where) {
  const Known* k = knownAs(label);
  if (!k)
    throw DocumentError(QStringLiteral("the page is written in %1 (by its %2), an encoding this program does not read")
                            .arg(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())), where));
  // A fresh PageEncoding already stands for UTF-8 without a byte-order mark, so the UTF-8 case
  // needs no more than its name.
  PageEncoding e;
  e.name_ = QString::fromLatin1(k->name.data(), static_cast<qsizetype>(k->name.size()));
  if (k->name == "UTF-8") return e;
  e.form_ = Form::singleByte;
  if (k->name == "windows-1252") {
    // As browsers read it: the five bytes it leaves undefined keep their
    // values, as C1 controls, so that they are written back as they came.
    for (std::size_t b = 0; b < 256; ++b) e.table_[b] = unicode::decodeWindows1252(std::string(1, static_cast<char>(b)))[0];
  } else if (!readTable(std::string(k->iconvName).c_str(), e.table_)) {
    throw DocumentError(QStringLiteral("the page is written in %1, an encoding this computer cannot read").arg(e.name_));
  }
  // Builds the way back from character to byte. Where two bytes read as the same character,
  // emplace keeps the first, so the lower byte is the one written. U+FFFD is left out, so holds()
  // says no to it.
  for (std::size_t b = 0; b < 256; ++b)
    if (e.table_[b] != 0xFFFD) e.bytes_.emplace(e.table_[b], static_cast<char>(b));
  return e;
}

// The order decides: a byte-order mark outranks a meta element, that outranks an XML declaration,
// and a page with none of them is read as windows-1252.
PageEncoding PageEncoding::of(const QByteArray& bytes) {
  PageEncoding e;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    // The length of the mark is kept because decode() skips it, while error messages and toPage()
    // add it back to give places in the page itself.
    e.bom_ = 3;
    return e;
  }
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    e.bom_ = 2;
    e.form_ = bytes.startsWith("\xFF\xFE") ? Form::utf16le : Form::utf16be;
    e.name_ = e.form_ == Form::utf16le ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE");
    return e;
  }
  if (const auto meta = metaCharset(bytes)) return named(*meta, QStringLiteral("meta element"));
  const auto declared = xmlDeclarationEncoding(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (declared && !declared->empty()) return named(*declared, QStringLiteral("XML declaration"));
  if (declared) return e;  // XML, whose default is UTF-8
  // This label is in the table, so the message that would name its source cannot arise and the
  // source stays empty.
  return named("windows-1252", {});
}

// Gives the page as UTF-8 without its byte-order mark, the text that toPage() takes its offsets
// in. Throws DocumentError rather than repairing bad input, and counts the reported byte from the
// start of the page: a NUL right after a three-byte mark is reported at byte 3.
std::string PageEncoding::decode(const QByteArray& bytes) const {
  const std::string_view in(bytes.constData() + bom_, static_cast<std::size_t>(bytes.size() - bom_));
  auto damaged = [&](qsizetype at) {
    return DocumentError(QStringLiteral("damaged: the page is not valid %1 (at byte %2)").arg(name_).arg(at + bom_));
  };
  auto nul = [&](qsizetype at) { return DocumentError(QStringLiteral("damaged: the page holds a NUL character (at byte %1)").arg(at + bom_)); };
  std::string out;
  switch (form_) {
    case Form::utf8:
      for (std::size_t i = 0; i < in.size();) {
        if (in[i] == '\0') throw nul(static_cast<qsizetype>(i));
        // A length of 0 from utf8SequenceLength means the bytes here form no valid sequence;
        // without the check below the loop would stand still.
        const std::size_t n = static_cast<unsigned char>(in[i]) < 0x80 ? 1 : unicode::utf8SequenceLength(in.data() + i, in.data() + in.size());
        if (n == 0) throw damaged(static_cast<qsizetype>(i));
        i += n;
      }
      return std::string(in);
    case Form::singleByte:
      out.reserve(in.size() + in.size() / 8);
      for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\0') throw nul(static_cast<qsizetype>(i));
        // The cast to unsigned char matters: where char is signed, a byte from 0x80 up would give
        // a wrong index.
        unicode::appendUtf8(out, table_[static_cast<unsigned char>(in[i])]);
      }
      return out;
    case Form::utf16le:
    case Form::utf16be: {
      // An odd count leaves half a unit at the end, and unit() below reads two bytes at a time.
      // The last byte is the one reported.
      if (in.size() % 2) throw damaged(static_cast<qsizetype>(in.size() - 1));
      const bool le = form_ == Form::utf16le;
      auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(in[i]), b = static_cast<unsigned char>(in[i + 1]);
        return static_cast<char32_t>(le ? a | b << 8 : a << 8 | b);
      };
      out.reserve(in.size() / 2);
      for (std::size_t i = 0; i < in.size(); i += 2) {
        char32_t c = unit(i);
        if (c == 0) throw nul(static_cast<qsizetype>(i));
        // A low surrogate here has no high one before it, since a proper pair is consumed whole
        // below.
        if (c >= 0xDC00 && c <= 0xDFFF) throw damaged(static_cast<qsizetype>(i));
        if (c >= 0xD800 && c <= 0xDBFF) {
          // The bound is tested first, so that unit(i + 2) is not read past the end.
          if (i + 3 >= in.size() || unit(i + 2) < 0xDC00 || unit(i + 2) > 0xDFFF) throw damaged(static_cast<qsizetype>(i));
          // Each half carries ten bits: D835 DC00 gives 0x10000 + (0x35 << 10) + 0, which is
          // U+1D400. The extra step of 2 skips the low half.
          c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
          i += 2;
        }
        unicode::appendUtf8(out, c);
      }
      return out;
    }
  }
  return out;
}

// UTF-8 and UTF-16 can write any character; a single-byte page only those its table gave. To be
// asked before encode(), which throws on a character without a byte.
bool PageEncoding::holds(char32_t c) const { return form_ != Form::singleByte || bytes_.count(c) > 0; }

QByteArray PageEncoding::encode(QStringView text) const {
  // Writes no byte-order mark, so the result can be set into the middle of a page.
  switch (form_) {
    case Form::utf8: return text.toUtf8();
    case Form::utf16le:
    case Form::utf16be: {
      QByteArray out;
      out.reserve(text.size() * 2);
      // QChar is already a UTF-16 unit, so surrogate pairs come out right one half at a time; only
      // the byte order differs. U+03B1 becomes B1 03 in little-endian and 03 B1 in big-endian.
      for (const QChar c : text) {
        const char hi = static_cast<char>(c.unicode() >> 8), lo = static_cast<char>(c.unicode() & 0xFF);
        out += form_ == Form::utf16le ? lo : hi;
        out += form_ == Form::utf16le ? hi : lo;
      }
      return out;
    }
    case Form::singleByte: break;
  }
  QByteArray out;
  out.reserve(text.size());
  // Taken as whole code points, not UTF-16 units, because the table is keyed by them. at() throws
  // std::out_of_range for a character the encoding lacks.
  for (const char32_t c : text.toUcs4()) out += bytes_.at(c);
  return out;
}

void PageEncoding::toPage(std::vector<qsizetype>& places, std::string_view utf8) const {
  // The decoded text is the page's own bytes here, so only the mark shifts the places.
  if (form_ == Form::utf8) {
    for (qsizetype& p : places) p += bom_;
    return;
  }
  // Walk the text once, counting each character's bytes in the page.
  qsizetype at = 0, page = bom_;
  // The places must be in ascending order and within the text, because the walk does not turn
  // back. Take "éa" and place 2, just after the é: a single-byte page gives 1, and a UTF-16 page
  // with its two-byte mark gives 4.
  for (qsizetype& p : places) {
    while (at < p) {
      const auto lead = static_cast<unsigned char>(utf8[static_cast<std::size_t>(at)]);
      // The text comes from decode() and is valid UTF-8, so the lead byte alone tells the length.
      const qsizetype n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      at += n;
      // A character of four bytes in UTF-8 lies beyond U+FFFF and takes a surrogate pair, four
      // bytes, in UTF-16; the others take one unit of two.
      page += form_ == Form::singleByte ? 1 : n == 4 ? 4 : 2;
    }
    p = page;
  }
}

// ---- The scan ----------------------------------------------------------------

const SourceAttribute* SourceTag::attribute(std::string_view wanted) const {
  // Attributes are kept in the order written, repeats included, so the first of a name wins, as in
  // browsers. The wanted name must be in lower case, as startTag stores it.
  for (const SourceAttribute& a : attributes)
    if (a.name == wanted) return &a;
  return nullptr;
}

namespace {

// A start tag from its "<", by the tokenizer's states for tag names and
// attributes: a quoted value runs to its quote, whatever it holds.
SourceTag startTag(std::string_view s, std::size_t i) {
  // All offsets are into s, with the end exclusive. For <font face="SPIonic"> at 0, the name is
  // "font", the value runs from 12 to 19 between its quotes, and the tag ends at 21.
  SourceTag tag;
  tag.from = static_cast<qsizetype>(i);
  std::size_t j = i + 1;
  while (j < s.size() && !isSpace(s[j]) && s[j] != '/' && s[j] != '>') ++j;
  tag.name = lowered(s.substr(i + 1, j - i - 1));
  for (;;) {
    while (j < s.size() && (isSpace(s[j]) || s[j] == '/')) ++j;
    // A tag the text breaks off in ends with the text, keeping the attributes read so far.
    if (j >= s.size()) {
      tag.to = static_cast<qsizetype>(s.size());
      return tag;
    }
    if (s[j] == '>') {
      tag.to = static_cast<qsizetype>(j + 1);
      return tag;
    }
    // The first character is taken whatever it is, even "=", as the HTML tokenizer does. This also
    // makes each round move forward.
    const std::size_t name = j++;
    while (j < s.size() && !isSpace(s[j]) && s[j] != '/' && s[j] != '>' && s[j] != '=') ++j;
    SourceAttribute a;
    a.name = lowered(s.substr(name, j - name));
    // Looks past blanks for the "=" with a second index, so that j stays at the end of the name
    // when there is none and the next attribute starts from there.
    std::size_t k = j;
    while (k < s.size() && isSpace(s[k])) ++k;
    if (k < s.size() && s[k] == '=') {
      j = k + 1;
      while (j < s.size() && isSpace(s[j])) ++j;
      a.valued = true;
      if (j < s.size() && (s[j] == '"' || s[j] == '\'')) {
        a.quote = s[j];
        const std::size_t close = s.find(a.quote, j + 1);
        a.from = static_cast<qsizetype>(j + 1);
        // Without its closing quote the value takes the rest of the text, and the tag ends there
        // too.
        a.to = static_cast<qsizetype>(close == std::string_view::npos ? s.size() : close);
        j = close == std::string_view::npos ? s.size() : close + 1;
      } else {
        // An unquoted value ends at a blank or ">", but not at "/", so a path such as a/b stays
        // whole.
        a.from = static_cast<qsizetype>(j);
        while (j < s.size() && !isSpace(s[j]) && s[j] != '>') ++j;
        a.to = static_cast<qsizetype>(j);
      }
    } else {
      // No value: an empty range just after the name, with valued left unset to tell it from an
      // empty value that was written.
      a.from = a.to = static_cast<qsizetype>(j);
    }
    tag.attributes.push_back(std::move(a));
  }
}

// The place just behind the next end mark, or the end of the text, so that an unclosed comment or
// tag takes all that follows.
std::size_t after(std::string_view s, std::size_t from, std::string_view end) {
  const std::size_t at = s.find(end, from);
  return at == std::string_view::npos ? s.size() : at + end.size();
}

}  // namespace

Source scanSource(std::string_view s) {
  Source out;
  // Here npos means that no run of text is open; otherwise it is where the run began.
  std::size_t i = 0, text = std::string_view::npos;
  auto endText = [&](std::size_t at) {
    if (text != std::string_view::npos && at > text) out.texts.push_back({static_cast<qsizetype>(text), static_cast<qsizetype>(at)});
    text = std::string_view::npos;
  };
  while (i < s.size()) {
    const char next = i + 1 < s.size() ? s[i + 1] : '\0';
    // A "<" before anything else, as in "a < b", is plain text and does not break the run.
    const bool markup = s[i] == '<' && (isLetter(next) || next == '/' || next == '!' || next == '?');
    if (!markup) {
      if (text == std::string_view::npos) text = i;
      ++i;
      continue;
    }
    endText(i);
    if (isLetter(next)) {
      SourceTag tag = startTag(s, i);
      i = static_cast<std::size_t>(tag.to);
      // The parser reads a script's or a style's text as it is, up to the
      // end tag of its name.
      const bool selfClosing = tag.to >= 2 && s[static_cast<std::size_t>(tag.to) - 2] == '/';
      if ((tag.name == "script" || tag.name == "style") && !selfClosing) {
        // Moves from one "</" to the next until the element's name follows, in whatever case. The
        // contents go to rawFrom and rawTo and not into texts, and the end tag itself is read by
        // the next round of the main loop.
        std::size_t end = i;
        while ((end = s.find("</", end)) != std::string_view::npos && !startsWithNoCase(s.substr(end + 2), tag.name)) end += 2;
        if (end == std::string_view::npos) end = s.size();
        tag.rawFrom = static_cast<qsizetype>(i);
        tag.rawTo = static_cast<qsizetype>(end);
        i = end;
      }
      out.tags.push_back(std::move(tag));
    } else if (next == '/') {
      i = after(s, i + 2, ">");
    } else if (s.substr(i).starts_with("<!--")) {
      i = after(s, i + 4, "-->");
    } else {
      i = after(s, i + 2, ">");  // a doctype, a processing instruction, or bogus
    }
  }
  // Text that runs to the end has no markup after it to close it.
  endText(s.size());
  return out;
}

// Turns character references into UTF-8, so the result can differ in length from s and its offsets
// are not those of the source.
std::string resolveReferences(std::string_view s) {
  if (s.find('&') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    std::size_t j = i + 1;
    if (j < s.size() && s[j] == '#') {
      const bool hex = j + 1 < s.size() && (s[j + 1] == 'x' || s[j + 1] == 'X');
      j += hex ? 2 : 1;
      const std::size_t digits = j;
      char32_t value = 0;
      for (; j < s.size(); ++j) {
        const char c = s[j];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && lower(c) >= 'a' && lower(c) <= 'f') d = lower(c) - 'a' + 10;
        else break;
        // Capped just above the last code point, so that a long row of digits cannot overflow:
        // even the cap times 16 fits in 32 bits. For "&#x3B1;" the value goes 3, 59, 945, which is
        // U+03B1.
        value = std::min<char32_t>(value * (hex ? 16 : 10) + static_cast<char32_t>(d), 0x110000);
      }
      // "&#" without digits is no reference; the "&" is copied and the loop goes on with the "#",
      // so it stays as written.
      if (j == digits) {
        out += '&';
        continue;
      }
      if (j < s.size() && s[j] == ';') ++j;
      // What is no character reads as nothing, as the parser has it.
      if (value != 0 && value < 0x110000 && (value < 0xD800 || value > 0xDFFF)) unicode::appendUtf8(out, value);
      // One short of the next character, because the loop's own step adds it.
      i = j - 1;
      continue;
    }
    while (j < s.size() && (isLetter(s[j]) || (s[j] >= '0' && s[j] <= '9'))) ++j;
    // A named reference needs its semicolon, while a numeric one above may lack it. A name that is
    // unknown, or has none, keeps its "&" and the letters follow as text.
    if (j > i + 1 && j < s.size() && s[j] == ';') {
      const std::string name(s.substr(i + 1, j - i - 1));
      if (const htmlEntityDesc* e = htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()))) {
        unicode::appendUtf8(out, e->value);
        i = j;
        continue;
      }
    }
    out += '&';
  }
  return out;
}

ParseEnd runHtmlParser(std::string_view text, const xmlSAXHandler& handler, void* data, xmlCharEncoding encoding) {
  // Once, before any thread parses.
  static const bool initialised = [] {
    xmlInitParser();
    return true;
  }();
  (void)initialised;
  // libxml2 takes the size as an int, so a larger page is refused before the cast below could cut
  // it short.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw DocumentError(QStringLiteral("refused: the page is larger than the HTML parser reads"));
  // An empty page needs no parser, and has ended at 0 without running out of memory.
  if (text.empty()) return {0, false};
  htmlParserCtxtPtr parser = htmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
  if (!parser) throw std::bad_alloc();
  // The handler is copied into the parser's own structure rather than swapped in by pointer, since
  // the parser frees that structure itself.
  std::memcpy(parser->sax, &handler, sizeof handler);
  // Makes libxml2 pass the parser as the callbacks' context, from which they can stop it or ask
  // its position; the caller's data travels in _private.
  parser->userData = parser;
  parser->_private = data;
  htmlCtxtUseOptions(parser, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                 HTML_PARSE_IGNORE_ENC);
  // Set before parsing, and with HTML_PARSE_IGNORE_ENC above a meta element in the page cannot
  // change it midway.
  xmlSwitchEncoding(parser, encoding);
  htmlParseDocument(parser);
  // Read before the parser is freed. Running out of memory inside the parser is reported to the
  // caller here, not thrown.
  const ParseEnd end{parserPosition(parser), parser->errNo == XML_ERR_NO_MEMORY};
  htmlFreeParserCtxt(parser);
  return end;
}

// Counts bytes of the source consumed so far, so a callback can use it to find its place in the
// text.
qsizetype parserPosition(xmlParserCtxtPtr parser) { return parser->input ? static_cast<qsizetype>(xmlByteConsumed(parser)) : 0; }

int lineAt(std::string_view text, qsizetype at) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + std::min<qsizetype>(at, static_cast<qsizetype>(text.size())), '\n'));
}

}  // namespace dovetta::documents::html
