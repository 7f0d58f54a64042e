// SPDX-License-Identifier: MIT
#include "documents/html_style.h"

#include <algorithm>
#include <tuple>

#include "documents/conversion.h"

namespace dovetta::documents::html {
namespace {

// Finds the font families that CSS text sets and matches simple rules to elements. A bounded
// cursor walks the bytes in place, so each family found carries offsets into the text it was read
// from. readDeclarations splits a block at its semicolons and hands font-family and font values to
// the family readers, keeping the winner by importance and then order. StyleSheet::read cuts a
// sheet into selectors and blocks, runs readDeclarations on the blocks and adds to the stored
// rules. fontFor searches those rules, so it sees just the sheets read before it is called.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Bytes from 0x80 up count as name characters, so a UTF-8 letter of several bytes is kept whole.
bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool sameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}
QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A reading position within text[.., to).
class Cursor {
 public:
  Cursor(std::string_view text, qsizetype from, qsizetype to) : s_(text), at_(from), to_(to) {}
  bool done() const { return at_ >= to_; }
  // Reads as NUL at or past the end, which is neither a blank nor a name character, so loops that
  // test for those stop there without a bound check of their own.
  char peek(qsizetype ahead = 0) const { return at_ + ahead < to_ ? s_[static_cast<std::size_t>(at_ + ahead)] : '\0'; }
  qsizetype at() const { return at_; }
  void go(qsizetype to) { at_ = std::min(to, to_); }
  void step() { at_ = std::min(at_ + 1, to_); }
  bool comment() const { return peek() == '/' && peek(1) == '*'; }
  // Past blanks and comments.
  void skipBlanks() {
    for (;;) {
      if (isSpace(peek())) step();
      else if (comment()) skipComment();
      else return;
    }
  }
  void skipComment() {
    const std::size_t end = s_.find("*/", static_cast<std::size_t>(at_ + 2));
    go(end == std::string_view::npos ? to_ : static_cast<qsizetype>(end) + 2);
  }
  // Past a string from its quote; a line end or the end ends it too.
  void skipString() {
    const char quote = peek();
    step();
    while (!done() && peek() != quote && peek() != '\n') {
      // A backslash takes the next character with it, so an escaped quote or line end does not end
      // the string.
      if (peek() == '\\') step();
      step();
    }
    if (peek() == quote) step();
  }
  // To the next of `stops` outside strings, comments and brackets, or to the end.
  void skipTo(std::string_view stops) {
    int depth = 0;
    while (!done()) {
      const char c = peek();
      // Stops are tested before brackets are counted: a "}" asked for is found at depth 0, while
      // the ";" in "url(a;b)" stands at depth 1 and is passed over. The cursor rests on the stop,
      // not after it.
      if (depth == 0 && stops.find(c) != std::string_view::npos) return;
      if (c == '"' || c == '\'') {
        skipString();
        continue;
      }
      if (comment()) {
        skipComment();
        continue;
      }
      if (c == '(' || c == '[' || c == '{') ++depth;
      else if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
      step();
    }
  }
  std::string_view text(qsizetype from, qsizetype to) const {
    from = std::min(from, to_);
    return s_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(std::max(std::min(to, to_) - from, qsizetype(0))));
  }

 private:
  std::string_view s_;
  qsizetype at_, to_;
};

// The first family of a list of families at text[from, to): a string, or
// names one after another.
std::optional<Family> firstFamily(std::string_view text, qsizetype from, qsizetype to) {
  Cursor c(text, from, to);
  c.skipBlanks();
  Family f;
  f.from = c.at();
  if (c.peek() == '"' || c.peek() == '\'') {
    f.quote = c.peek();
    c.skipString();
    f.to = c.at();
    // An unclosed string has no end quote to cut off: "Foo" with both quotes spans 5 bytes, and
    // without the closing one 4, yet both give the name from bytes 1 to 3.
    const bool closed = f.to - f.from >= 2 && text[static_cast<std::size_t>(f.to - 1)] == f.quote;
    std::string name;
    for (const char ch : c.text(f.from + 1, f.to - (closed ? 1 : 0)))
      if (ch != '\\') name += ch;
    f.name = fromUtf8(name);
    return f;
  }
  QString name;
  while (isNameChar(c.peek()) || c.peek() == '\\') {
    const qsizetype word = c.at();
    while (isNameChar(c.peek()) || c.peek() == '\\') c.step();
    if (!name.isEmpty()) name += u' ';
    name += fromUtf8(c.text(word, c.at()));
    // Taken before the blanks are skipped, so the range ends with the last word, even where blanks
    // stand before the comma that ends the loop.
    f.to = c.at();
    c.skipBlanks();
  }
  if (name.isEmpty()) return std::nullopt;
  f.name = name;
  return f;
}

bool isSizeKeyword(std::string_view word) {
  for (const char* k : {"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large", "xxx-large", "larger", "smaller"})
    if (sameNoCase(word, k)) return true;
  return false;
}

// The families of the font shorthand follow its size (and line height):
// "italic bold 12pt/14pt SPIonic, serif".
std::optional<Family> shorthandFamily(std::string_view text, qsizetype from, qsizetype to) {
  Cursor c(text, from, to);
  c.skipBlanks();
  const qsizetype start = c.at();
  bool sized = false, lineHeight = false;
  while (!c.done()) {
    // In "12pt/14pt SPIonic", "12pt" sets sized, "/" sets lineHeight and "14pt" clears it, so the
    // family starts at "SPIonic".
    if (sized && !lineHeight && c.peek() != '/') return firstFamily(text, c.at(), to);
    const qsizetype word = c.at();
    if (c.peek() == '/') c.step();
    else c.skipTo(" \t\n\r\f/");
    // Not empty, which token[0] below relies on: skipBlanks has left the cursor on a character
    // that is not blank, and either branch moves past at least one.
    const std::string_view token = c.text(word, c.at());
    if (token == "/") lineHeight = true;
    else if (lineHeight) lineHeight = false;
    else if (isSizeKeyword(token) || (token[0] >= '0' && token[0] <= '9') || token[0] == '.') sized = true;
    c.skipBlanks();
  }
  if (sized) return std::nullopt;
  // "font: inherit" and the like set the family too.
  std::optional<Family> whole = firstFamily(text, start, to);
  // Returned as a family of that name, so it displaces an earlier family like any other.
  if (whole && (whole->name.compare(u"inherit", Qt::CaseInsensitive) == 0 || whole->name.compare(u"unset", Qt::CaseInsensitive) == 0))
    return whole;
  return std::nullopt;
}

}  // namespace

Declarations readDeclarations(std::string_view text, qsizetype from, qsizetype to) {
  Declarations d;
  Cursor c(text, from, to);
  while (!c.done()) {
    c.skipBlanks();
    const qsizetype start = c.at();
    c.skipTo(";");
    const qsizetype end = c.at();
    c.step();
    // A second cursor bounded by this declaration keeps the search for the colon out of the next
    // one.
    Cursor inside(text, start, end);
    inside.skipTo(":");
    if (inside.done()) continue;
    const qsizetype colon = inside.at();
    std::string_view property = inside.text(start, colon);
    while (!property.empty() && isSpace(property.back())) property.remove_suffix(1);
    // "!important" at the end, blanks allowed after the "!".
    qsizetype valueEnd = end;
    bool important = false;
    {
      std::string_view value = inside.text(colon + 1, end);
      while (!value.empty() && isSpace(value.back())) value.remove_suffix(1);
      if (value.size() >= 9 && sameNoCase(value.substr(value.size() - 9), "important")) {
        std::string_view rest = value.substr(0, value.size() - 9);
        while (!rest.empty() && isSpace(rest.back())) rest.remove_suffix(1);
        if (!rest.empty() && rest.back() == '!') {
          important = true;
          // Ends the value before the "!". In "font-family: A !important" the colon is at 11 and
          // rest is " A !", 4 bytes, so the value ends at 12 + 4 - 1 = 15.
          valueEnd = colon + 1 + static_cast<qsizetype>(rest.size()) - 1;
        }
      }
    }
    std::optional<Family> f;
    if (sameNoCase(property, "font-family")) f = firstFamily(text, colon + 1, valueEnd);
    else if (sameNoCase(property, "font")) f = shorthandFamily(text, colon + 1, valueEnd);
    else continue;
    if (!f) continue;
    // Collected before the winner is chosen, so a SPIonic family that a later declaration
    // overrides is still listed.
    if (isSpionic(f->name)) d.spionic.push_back(*f);
    // After an !important family a plain one changes nothing, while another !important one
    // replaces it.
    if (important || !d.important) {
      d.font = f;
      d.important = important;
    }
  }
  return d;
}

std::optional<StyleSheet::Selector> StyleSheet::selector(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  Selector out;
  std::size_t i = 0;
  auto name = [&] {
    const std::size_t from = i;
    while (i < s.size() && isNameChar(s[i])) ++i;
    return s.substr(from, i - from);
  };
  if (s[0] == '*') {
    ++i;
  } else if (isNameChar(s[0])) {
    out.type = lowered(name());
    out.specificity += 1;
  }
  while (i < s.size()) {
    const char kind = s[i++];
    const std::string_view n = name();
    // In "div p" the blank after "div" arrives as kind, and in "p:hover" the colon does; both are
    // refused, as is a second id.
    if (n.empty() || (kind != '.' && kind != '#') || (kind == '#' && !out.id.empty())) return std::nullopt;
    if (kind == '.') {
      out.classes.push_back(lowered(n));
      out.specificity += 100;
    } else {
      out.id = lowered(n);
      // One number ranks ids above classes and classes above types: "p.greek" is 101, "#verse"
      // 10000.
      out.specificity += 10000;
    }
  }
  return out;
}

void StyleSheet::read(std::string_view text, qsizetype from, qsizetype to) {
  Cursor c(text, from, to);
  for (;;) {
    // Blanks, comments, and the markers of a style sheet hidden from old browsers.
    c.skipBlanks();
    if (c.text(c.at(), std::min(to, c.at() + 4)) == "<!--") {
      c.go(c.at() + 4);
      continue;
    }
    if (c.text(c.at(), std::min(to, c.at() + 3)) == "-->") {
      c.go(c.at() + 3);
      continue;
    }
    if (c.done()) return;
    const qsizetype prelude = c.at();
    // An at-rule may end at a semicolon without a block, as @import does; other rules run to their
    // brace.
    c.skipTo(c.peek() == '@' ? ";{" : "{");
    if (c.done()) return;
    const qsizetype brace = c.at();
    const bool atRule = text[static_cast<std::size_t>(prelude)] == '@';
    if (c.peek() == ';') {  // an at-rule without a block
      c.step();
      continue;
    }
    c.step();
    const qsizetype inside = c.at();
    // The opening brace is already behind the cursor, so the matching one is met at depth 0 and
    // the inner blocks of an @media are passed over whole. An unclosed block runs to the end.
    c.skipTo("}");
    const qsizetype close = c.at();
    c.step();
    if (atRule) continue;
    const Declarations d = readDeclarations(text, inside, close);
    if (!d.font) continue;
    // The order goes on counting over calls of read(), so on a tie a sheet read later wins.
    Rule rule{{}, *d.font, d.important, static_cast<int>(rules_.size())};
    bool read = true;
    Cursor list(text, prelude, brace);
    while (!list.done()) {
      const qsizetype one = list.at();
      list.skipTo(",");
      const std::optional<Selector> s = selector(list.text(one, list.at()));
      if (s) rule.selectors.push_back(*s);
      else read = false;
      list.step();
    }
    // One selector that cannot be read drops the whole rule: "p, div p" does not apply to p
    // either.
    if (!read || rule.selectors.empty()) {
      // Where it applies is not known here: neither the text it styles
      // nor its family changes.
      if (!d.spionic.empty()) {
        std::string written(c.text(prelude, brace));
        while (!written.empty() && isSpace(written.back())) written.pop_back();
        unread_.push_back(written);
      }
      continue;
    }
    spionic_.insert(spionic_.end(), d.spionic.begin(), d.spionic.end());
    rules_.push_back(std::move(rule));
  }
}

std::optional<StyleSheet::Match> StyleSheet::fontFor(std::string_view type, std::string_view id,
                                                     const std::vector<std::string_view>& classes) const {
  const Rule* best = nullptr;
  std::tuple<bool, int, int> bestKey{};
  for (const Rule& r : rules_) {
    for (const Selector& s : r.selectors) {
      // Compared exactly, and the selector's type is in lower case, so the caller must pass the
      // element's type in lower case too.
      if (!s.type.empty() && s.type != type) continue;
      if (!s.id.empty() && !sameNoCase(s.id, id)) continue;
      if (!std::all_of(s.classes.begin(), s.classes.end(), [&](const std::string& wanted) {
            return std::any_of(classes.begin(), classes.end(), [&](std::string_view has) { return sameNoCase(has, wanted); });
          }))
        continue;
      // Tuples compare from the left, so an !important rule for "p" (1) beats a plain one for
      // "#verse" (10000); the order decides when both other parts are equal.
      const std::tuple<bool, int, int> key{r.important, s.specificity, r.order};
      if (!best || key > bestKey) {
        best = &r;
        bestKey = key;
      }
    }
  }
  if (!best) return std::nullopt;
  return Match{best->family, best->important};
}

}  // namespace dovetta::documents::html
