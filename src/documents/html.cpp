// SPDX-License-Identifier: MIT
#include "documents/html.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include <QList>

#include "documents/html_source.h"
#include "documents/html_style.h"
#include "documents/xml_part.h"

// How the text is found and written back
//
// libxml2's HTML parser decides what the page means: which elements there
// are, how they nest (with the elements it implies and closes), each
// attribute's value and each text's characters, references resolved. It
// tells that through SAX callbacks, but not where in the bytes each thing
// stands: a tree has line numbers only. So the page is read twice over, in
// one pass:
//
// - scanSource() finds where each tag, attribute value and stretch of text
//   stands, by the tokenizer's rules for the ends of tags, comments and
//   script text; it decides nothing about meaning;
// - the parser is given the page in UTF-8 with no converter of its own, so
//   that its position (xmlByteConsumed, cheap without a converter) is a
//   byte of that same text; each callback's position falls inside the tag
//   or the stretch it came from, and that ties the two together.
//
// A stretch of SPIonic text is converted only where both agree on it: the
// characters the parser gave for it are those of its bytes with their
// references resolved. The same holds for an attribute whose font name
// changes. Where a broken page makes them differ, the page is refused with
// the line, rather than a guess written; the text of other fonts is never
// written, so there they need not agree.
//
// The edits are made in the UTF-8 text, then their places are turned into
// offsets in the page's own bytes, and the page is copied with each edit's
// bytes, in the page's encoding, in its place.

namespace dovetta::documents {
namespace {

using namespace html;

const QString kPart = QStringLiteral("the document");

// How an element stands in the flow of a paragraph's text.
enum class Flow {
  block,      // ends the paragraph before it and after it
  inlined,    // its text is the paragraph's
  lineBreak,  // a line end within the paragraph
  object,     // something of its own within the paragraph: marks stay on their side of it
  hidden,     // shown as no text: marks stay on their side of it, its text is never converted
};

Flow flowOf(std::string_view name) {
  static constexpr std::string_view kInline[] = {
      "a",   "abbr", "acronym", "b",    "bdi",  "bdo",  "big",    "blink", "cite",   "code", "data", "del",
      "dfn", "em",   "font",    "i",    "ins",  "kbd",  "label",  "mark",  "nobr",   "q",    "rb",   "rp",
      "rt",  "rtc",  "ruby",    "s",    "samp", "small", "span",  "strike", "strong", "sub",  "sup",  "time",
      "tt",  "u",    "var",     "wbr"};
  static constexpr std::string_view kObject[] = {"img",    "input", "select", "textarea", "button", "object", "embed", "iframe",
                                                 "video",  "audio", "canvas", "svg",      "math",   "applet", "map",   "meter",
                                                 "progress"};
  static constexpr std::string_view kHidden[] = {"head", "title", "script", "style", "template"};
  auto in = [&](const auto& list) { return std::find(std::begin(list), std::end(list), name) != std::end(list); };
  if (name == "br") return Flow::lineBreak;
  if (in(kInline)) return Flow::inlined;
  if (in(kObject)) return Flow::object;
  if (in(kHidden)) return Flow::hidden;
  return Flow::block;
}

bool isAsciiBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; });
}

// Line ends as "\n", however written, for comparing what the parser read.
std::string oneLineEnd(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\r') out += s[i];
    else if (i + 1 >= s.size() || s[i + 1] != '\n') out += '\n';
  }
  return out;
}

std::string_view view(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string_view(); }
QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

bool isFamilyKeyword(const QString& name, const char* keyword) { return name.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0; }

// The first family of a face attribute's list, where it stands in the value.
struct FaceFamily {
  qsizetype from, to;
  QString name;
};
std::optional<FaceFamily> firstFace(std::string_view value) {
  const std::size_t comma = value.find(',');
  std::size_t from = 0, to = comma == std::string_view::npos ? value.size() : comma;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (from < to && blank(value[from])) ++from;
  while (to > from && blank(value[to - 1])) --to;
  if (from == to) return std::nullopt;
  return FaceFamily{static_cast<qsizetype>(from), static_cast<qsizetype>(to), fromUtf8(value.substr(from, to - from))};
}

class HtmlReader {
 public:
  HtmlReader(std::string_view page, const Source& source, const PageEncoding& encoding, Conversion& c)
      : page_(page), source_(source), encoding_(encoding), c_(c), tagUsed_(source.tags.size()), textUsed_(source.texts.size()) {}

  void read() {
    for (const SourceTag& t : source_.tags)
      if (t.name == "style" && t.rawFrom >= 0) sheet_.read(page_, t.rawFrom, t.rawTo);
    for (const Family& f : sheet_.spionic()) edits_.push_back({f.from, f.to, inStyleElement(cssFamily(f.quote, '"'))});
    for (const std::string& selector : sheet_.unread()) {
      const QString message = QStringLiteral("a style rule sets SPIonic for elements this converter does not pick out; "
                                             "the text it styles is left as it is");
      ++c_.warningCount;
      if (c_.warnings.size() < convert::kKeptWarnings)
        c_.warnings.push_back({kPart, 0, message, fromUtf8(selector), {0, 0, message.toStdString()}});
    }

    frames_.push_back({false, true, Flow::block});
    xmlSAXHandler handler{};
    handler.startElement = onStart;
    handler.endElement = onEnd;
    handler.characters = onText;
    handler.ignorableWhitespace = onText;
    handler.cdataBlock = onRaw;  // a script's or a style's text: without it, it would come as text
    const ParseEnd end = runHtmlParser(page_, handler, this, XML_CHAR_ENCODING_UTF8);
    if (failure_) std::rethrow_exception(failure_);
    if (end.outOfMemory) throw std::bad_alloc();
    if (end.at < static_cast<qsizetype>(page_.size()))
      throw DocumentError(QStringLiteral("damaged: the HTML parser stopped at line %1").arg(lineAt(page_, end.at)));
    flushText();
    finishParagraph();
  }

  // The page with the edits, in its own bytes.
  QByteArray write(const QByteArray& bytes) {
    std::sort(edits_.begin(), edits_.end(), [](const PageEdit& a, const PageEdit& b) { return a.from < b.from; });
    std::vector<qsizetype> places;
    places.reserve(edits_.size() * 2);
    for (std::size_t i = 0; i < edits_.size(); ++i) {
      if (i > 0 && edits_[i].from < edits_[i - 1].to) throw DocumentError(QStringLiteral("two changes of the page overlap; nothing written"));
      places.push_back(edits_[i].from);
      places.push_back(edits_[i].to);
    }
    encoding_.toPage(places, page_);
    QByteArray out;
    qsizetype at = 0;
    for (std::size_t i = 0; i < edits_.size(); ++i) {
      out += QByteArrayView(bytes).sliced(at, places[2 * i] - at);
      out += edits_[i].with;
      at = places[2 * i + 1];
    }
    out += QByteArrayView(bytes).sliced(at);
    return out;
  }

 private:
  struct Frame {
    bool spionic;  // its text is set in SPIonic
    bool collect;  // its text is shown, so it is the paragraph's
    Flow flow;
  };
  struct Place {
    qsizetype from, to;
    QString was;
    int unit;
  };
  struct PageEdit {
    qsizetype from, to;  // in the UTF-8 text
    QByteArray with;     // in the page's encoding
  };

  // ---- Callbacks: the parser's C frames never see an exception ------------

  template <class F>
  static void guarded(void* context, F f) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    auto* reader = static_cast<HtmlReader*>(parser->_private);
    if (reader->failure_) return;
    try {
      f(*reader, parserPosition(parser));
    } catch (...) {
      reader->failure_ = std::current_exception();
      xmlStopParser(parser);
    }
  }
  static void onStart(void* context, const xmlChar* name, const xmlChar** attributes) {
    guarded(context, [&](HtmlReader& r, qsizetype at) { r.start(view(name), attributes, at); });
  }
  static void onEnd(void* context, const xmlChar*) {
    guarded(context, [&](HtmlReader& r, qsizetype) { r.end(); });
  }
  static void onText(void* context, const xmlChar* chars, int length) {
    guarded(context, [&](HtmlReader& r, qsizetype at) {
      r.text(std::string_view(reinterpret_cast<const char*>(chars), static_cast<std::size_t>(length)), at);
    });
  }
  static void onRaw(void*, const xmlChar*, int) {}

  // ---- The flow of text ----------------------------------------------------

  [[noreturn]] void unplaced(qsizetype at, const char* what) const {
    throw DocumentError(QStringLiteral("damaged: the markup around line %1 is too broken to tell where its %2 stands; "
                                       "repair the page (an HTML editor does) and convert it again")
                            .arg(lineAt(page_, at))
                            .arg(QLatin1String(what)));
  }

  void boundary(char32_t shows) {
    if (frames_.back().collect) para_.addBoundary(shows);
  }

  void start(std::string_view name, const xmlChar** attributes, qsizetype at) {
    flushText();
    const Frame& parent = frames_.back();
    std::optional<std::string_view> style, face;
    std::string_view id, classes;
    for (const xmlChar** a = attributes; a && *a; a += 2) {
      const std::string_view attribute = view(a[0]), value = view(a[1]);
      if (attribute == "style" && !style) style = value;
      else if (attribute == "face" && !face && name == "font") face = value;
      else if (attribute == "id") id = value;
      else if (attribute == "class") classes = value;
    }
    std::vector<std::string_view> classList;
    for (std::size_t i = 0; i < classes.size();) {
      while (i < classes.size() && isAsciiBlank(classes.substr(i, 1))) ++i;
      const std::size_t from = i;
      while (i < classes.size() && !isAsciiBlank(classes.substr(i, 1))) ++i;
      if (i > from) classList.push_back(classes.substr(from, i - from));
    }

    // The font by the cascade: !important first, then the style attribute,
    // the style sheet's rules, and last the face of <font>, a hint that any
    // rule overrides; else the parent's.
    const Declarations inlined = style ? readDeclarations(*style, 0, static_cast<qsizetype>(style->size())) : Declarations{};
    const auto rule = sheet_.fontFor(name, id, classList);
    const auto faceFamily = face ? firstFace(*face) : std::nullopt;
    std::optional<QString> family;
    if (inlined.font && inlined.important) family = inlined.font->name;
    else if (rule && rule->important) family = rule->family.name;
    else if (inlined.font) family = inlined.font->name;
    else if (rule) family = rule->family.name;
    else if (faceFamily) family = faceFamily->name;
    Frame frame = parent;
    if (family && !isFamilyKeyword(*family, "inherit") && !isFamilyKeyword(*family, "unset")) frame.spionic = isSpionic(*family);
    frame.flow = flowOf(name);
    if (frame.flow == Flow::hidden) frame.collect = false;

    // Each SPIonic name in its attributes becomes the new font's.
    const bool spionicFace = faceFamily && isSpionic(faceFamily->name);
    if (!inlined.spionic.empty() || spionicFace) {
      const SourceTag* tag = tagAt(name, at);
      if (!tag) unplaced(at, "font");
      if (!inlined.spionic.empty()) editStyle(*tag, *style, inlined.spionic);
      if (spionicFace) {
        Family f;
        f.from = faceFamily->from;
        f.to = faceFamily->to;
        editAttribute(*tag, "face", *face, {f}, [&](const Family&, char) {
          checkFont();
          return c_.font;  // a list of names, not CSS: no quotes
        });
      }
    }

    switch (frame.flow) {
      case Flow::block: finishParagraph(); break;
      case Flow::lineBreak: boundary(kLineEnd); break;
      case Flow::object:
      case Flow::hidden: boundary(kObject); break;
      case Flow::inlined: break;
    }
    frames_.push_back(frame);
  }

  void end() {
    flushText();
    if (frames_.size() < 2) return;
    const Flow flow = frames_.back().flow;
    frames_.pop_back();
    if (flow == Flow::block) finishParagraph();
    else if (flow == Flow::object || flow == Flow::hidden) boundary(kObject);
  }

  void text(std::string_view chars, qsizetype at) {
    const qsizetype stretch = stretchAt(at);
    if (pending_ && stretch != pendingStretch_) flushText();
    if (!pending_) {
      pending_ = true;
      pendingStretch_ = stretch;
      pendingAt_ = at;
      pendingText_.clear();
    }
    pendingText_ += chars;
  }

  // The text that came since the last element, now that it is all there.
  void flushText() {
    if (!pending_) return;
    pending_ = false;
    const Frame& f = frames_.back();
    if (!f.collect) return;
    const bool blank = isAsciiBlank(pendingText_);
    if (!blank) hadText_ = true;
    if (!f.spionic) {
      para_.addBoundary(blank ? kSpace : kObject);
      return;
    }
    const qsizetype k = pendingStretch_;
    std::string resolved;
    if (k >= 0 && !textUsed_[static_cast<std::size_t>(k)]) {
      const SourceText& t = source_.texts[static_cast<std::size_t>(k)];
      resolved = resolveReferences(page_.substr(static_cast<std::size_t>(t.from), static_cast<std::size_t>(t.to - t.from)));
    }
    if (k < 0 || textUsed_[static_cast<std::size_t>(k)] || oneLineEnd(resolved) != oneLineEnd(pendingText_)) {
      // Blanks are the same whatever their font.
      if (blank) {
        para_.addBoundary(kSpace);
        return;
      }
      unplaced(pendingAt_, "SPIonic text");
    }
    textUsed_[static_cast<std::size_t>(k)] = true;
    const SourceText& t = source_.texts[static_cast<std::size_t>(k)];
    const QString was = fromUtf8(resolved);
    places_.push_back({t.from, t.to, was, para_.add(was)});
  }

  void finishParagraph() {
    if (!para_.empty() || hadText_) ++paragraphs_;
    hadText_ = false;
    if (para_.empty()) {
      para_ = Paragraph();
      return;
    }
    const Paragraph::Result r = para_.convert(c_.options);
    c_.add(kPart, paragraphs_, r);
    for (const Place& p : places_) {
      const QString& out = r.units[static_cast<std::size_t>(p.unit)];
      if (out == p.was) continue;
      edits_.push_back({p.from, p.to, inText(out)});
      ++c_.runs;
    }
    places_.clear();
    para_ = Paragraph();
  }

  // ---- Places ----------------------------------------------------------------

  // The stretch of text a callback at `at` came from, or -1: its position is
  // within the stretch or at its end, and stretches stand apart by a tag.
  qsizetype stretchAt(qsizetype at) const {
    const auto& texts = source_.texts;
    const auto it = std::upper_bound(texts.begin(), texts.end(), at, [](qsizetype a, const SourceText& t) { return a < t.from; });
    if (it == texts.begin()) return -1;
    const auto k = std::prev(it);
    return at <= k->to ? static_cast<qsizetype>(k - texts.begin()) : -1;
  }

  // The start tag of an element the parser started at `at`; none for one
  // it implied.
  const SourceTag* tagAt(std::string_view name, qsizetype at) {
    const auto& tags = source_.tags;
    const auto it = std::upper_bound(tags.begin(), tags.end(), at, [](qsizetype a, const SourceTag& t) { return a < t.from; });
    for (auto k = it; k != tags.begin() && std::distance(k, it) < 2;) {
      --k;
      const std::size_t i = static_cast<std::size_t>(k - tags.begin());
      if (at <= k->to && k->name == name && !tagUsed_[i]) {
        tagUsed_[i] = true;
        return &*k;
      }
    }
    return nullptr;
  }

  // ---- Writing ---------------------------------------------------------------

  void checkFont() const {
    const QString& font = c_.font;
    const bool bad = font.trimmed().isEmpty() || std::any_of(font.begin(), font.end(), [](QChar ch) {
                       return ch.unicode() < 0x20 || ch.unicode() == 0x7F || QStringView(u"\"'\\<>;{},").contains(ch);
                     });
    if (bad)
      throw DocumentError(QStringLiteral("the font name \"%1\" cannot be written into an HTML page: it may have no quotes, "
                                         "commas, semicolons, braces, backslashes or angle brackets; nothing written")
                              .arg(font));
  }

  // The new font as a CSS family where one was written with `quote` (0 for
  // none), inside an attribute quoted with `around`.
  QString cssFamily(char quote, char around) const {
    checkFont();
    const QString& font = c_.font;
    bool plain = quote == 0;
    for (const QStringView word : QStringView(font).split(u' ', Qt::SkipEmptyParts)) {
      const QChar first = word[0];
      plain = plain && (first.isLetter() || first == u'_' || (first == u'-' && word.size() > 1 && !word[1].isDigit()));
      plain = plain && std::all_of(word.begin(), word.end(), [](QChar ch) { return ch.isLetterOrNumber() || ch == u'-' || ch == u'_'; });
    }
    if (plain) return font;
    const QChar q = QLatin1Char(quote ? quote : around == '\'' ? '"' : '\'');
    return q + font + q;
  }

  // Converted text as element content: the markup's own characters as
  // references, and those the encoding has no byte for.
  QByteArray inText(const QString& text) const { return encoding_.encode(escaped(text, 0)); }

  QString escaped(const QString& text, char quote) const {
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
      if (c == U'&') out += QStringLiteral("&amp;");
      else if (c == U'<') out += QStringLiteral("&lt;");
      else if (c == U'>') out += QStringLiteral("&gt;");
      else if (quote && c == static_cast<char32_t>(quote)) out += quote == '"' ? QStringLiteral("&quot;") : QStringLiteral("&#39;");
      else if (encoding_.holds(c)) out += QString::fromUcs4(&c, 1);
      else out += QStringLiteral("&#x%1;").arg(static_cast<uint>(c), 0, 16).toUpper().replace(u'X', u'x');
    }
    return out;
  }

  // In a style element, where no reference is read: CSS's own escapes.
  QByteArray inStyleElement(const QString& family) const {
    QString out;
    for (const char32_t c : family.toUcs4())
      out += encoding_.holds(c) ? QString::fromUcs4(&c, 1) : QStringLiteral("\\%1 ").arg(static_cast<uint>(c), 0, 16);
    return encoding_.encode(out);
  }

  // Changes families in an attribute's value as the parser read it
  // (`value`), written in the tag as it stands: where the value is quoted
  // and has no references, each family alone; else the whole value, quoted.
  template <class Written>
  void editAttribute(const SourceTag& tag, std::string_view name, std::string_view value, std::vector<Family> families,
                     const Written& written) {
    const SourceAttribute* a = tag.attribute(name);
    const std::string_view raw =
        a ? page_.substr(static_cast<std::size_t>(a->from), static_cast<std::size_t>(a->to - a->from)) : std::string_view();
    if (!a || resolveReferences(raw) != value) unplaced(tag.from, "font");
    if (a->quote && raw.find('&') == std::string_view::npos) {
      for (const Family& f : families)
        edits_.push_back({a->from + f.from, a->from + f.to, encoding_.encode(escaped(written(f, a->quote), a->quote))});
      return;
    }
    QString whole;
    qsizetype at = 0;
    std::sort(families.begin(), families.end(), [](const Family& x, const Family& y) { return x.from < y.from; });
    for (const Family& f : families) {
      whole += fromUtf8(value.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(f.from - at))) + written(f, '"');
      at = f.to;
    }
    whole += fromUtf8(value.substr(static_cast<std::size_t>(at)));
    const char quote = a->quote ? a->quote : '"';
    QString with = escaped(whole, quote);
    if (!a->quote) with = u'"' + with + u'"';
    edits_.push_back({a->from, a->to, encoding_.encode(with)});
  }

  void editStyle(const SourceTag& tag, std::string_view value, const std::vector<Family>& families) {
    editAttribute(tag, "style", value, families, [&](const Family& f, char around) { return cssFamily(f.quote, around); });
  }

  std::string_view page_;
  const Source& source_;
  const PageEncoding& encoding_;
  Conversion& c_;
  StyleSheet sheet_;
  std::vector<bool> tagUsed_, textUsed_;
  std::vector<Frame> frames_;
  Paragraph para_;
  std::vector<Place> places_;
  std::vector<PageEdit> edits_;
  int paragraphs_ = 0;
  bool hadText_ = false;
  bool pending_ = false;
  qsizetype pendingStretch_ = -1, pendingAt_ = 0;
  std::string pendingText_;
  std::exception_ptr failure_;
};

// ---- The signature ------------------------------------------------------------

bool startsNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
         });
}

}  // namespace

bool isHtml(const QByteArray& head) {
  // As ASCII, whatever the encoding: markup is.
  std::string ascii;
  if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
    const bool le = head.startsWith("\xFF\xFE");
    for (qsizetype i = 2; i + 1 < head.size(); i += 2) {
      const char a = head[i], b = head[i + 1];
      const char high = le ? b : a, low = le ? a : b;
      ascii += high == 0 && static_cast<unsigned char>(low) < 0x80 ? low : '\x80';
    }
  } else {
    ascii.assign(head.constData(), static_cast<std::size_t>(head.size()));
    if (head.startsWith("\xEF\xBB\xBF")) ascii.erase(0, 3);
  }
  std::string_view s = ascii;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  for (;;) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    const std::string_view end = s.starts_with("<!--") ? "-->" : s.starts_with("<?xml") ? "?>" : "";
    if (end.empty()) break;
    const std::size_t at = s.find(end);
    if (at == std::string_view::npos) return false;
    s.remove_prefix(at + end.size());
  }
  auto ends = [&](std::size_t at) { return at >= s.size() || blank(s[at]) || s[at] == '>' || s[at] == '/'; };
  if (startsNoCase(s, "<!doctype")) {
    std::size_t i = 9;
    while (i < s.size() && blank(s[i])) ++i;
    return i > 9 && startsNoCase(s.substr(i), "html") && ends(i + 4);
  }
  static constexpr std::string_view kTags[] = {"html", "head", "body", "title", "meta", "link", "script", "style", "iframe",
                                               "h1",   "div",  "font", "table", "a",    "b",    "br",     "p",     "span"};
  if (!s.starts_with('<')) return false;
  for (const std::string_view tag : kTags)
    if (startsNoCase(s.substr(1), tag) && ends(1 + tag.size())) return true;
  return false;
}

QByteArray convertHtml(const QByteArray& bytes, Conversion& conversion, const DocumentLimits& limits) {
  if (bytes.size() > limits.partSize)
    throw DocumentError(QStringLiteral("refused: the page is larger than %1 MiB (more than any real page holds)").arg(limits.partSize >> 20));
  try {
    const PageEncoding encoding = PageEncoding::of(bytes);
    const std::string page = encoding.decode(bytes);
    const Source source = scanSource(page);
    HtmlReader reader(page, source, encoding, conversion);
    reader.read();
    if (conversion.runs == 0) return bytes;
    conversion.parts << kPart;
    return reader.write(bytes);
  } catch (const std::logic_error& e) {
    // A page this reader misjudged: one line and no output, never a crash.
    throw DocumentError(QStringLiteral("the page cannot be converted (%1); nothing written").arg(QString::fromUtf8(e.what())));
  }
}

}  // namespace dovetta::documents
