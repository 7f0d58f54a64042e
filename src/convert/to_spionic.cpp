// SPDX-License-Identifier: MIT
#include "convert/to_spionic.h"

#include <array>
#include <optional>

#include "convert/unicode.h"
#include "font/font_map.h"

namespace dovetta::convert {
namespace {

using font::FontCode;
using font::Kind;

// Turns Unicode Greek into font keys. Text is decoded, split at blanks into words, and each word
// into clusters: a character with its marks, whose keys are looked up in font::kFontCodes and put
// in typing order. A word with no warned character is then converted back and compared with its
// composed form, so that ambiguous keys show up as a warning. keysOf() reads the same clusters but
// takes each by itself, without regard to the letter before. Table entries are matched through
// single(), which gives 0 unless the text is exactly one code point.
char32_t single(std::string_view utf8) {
  const auto decoded = unicode::decodeUtf8(utf8);
  return decoded && decoded->size() == 1 ? decoded->front() : 0;
}

// The font's letter or sign for a character, or nullptr.
const FontCode* codeFor(char32_t c) {
  for (const FontCode& f : font::kFontCodes)
    if ((f.kind == Kind::letter || f.kind == Kind::punctuation) && single(f.unicode) == c) return &f;
  return nullptr;
}

bool isSmall(const FontCode& f) { return f.code >= 'a' && f.code <= 'z'; }
bool isCapital(const FontCode& f) { return f.code >= 'A' && f.code <= 'Z'; }

// The letters the font draws narrow marks for; the rest take the wide ones.
bool narrow(const FontCode& letter) {
  // The narrow list is searched by small letter, so a capital is folded first: 'R' - 'A' + 'a' is
  // 'r'.
  const char small = isCapital(letter) ? static_cast<char>(letter.code - 'A' + 'a') : letter.code;
  return font::kNarrowLetterKeys.find(small) != std::string_view::npos;
}

// The key that gives one mark on `letter`: of the letter's width where the
// mark has two forms. A dieresis on a letter that cannot carry one takes the
// narrow key, which no reader takes for a quotation mark.
const FontCode* markKey(font::Mark mark, const FontCode& letter) {
  font::Width width = narrow(letter) ? font::Width::narrow : font::Width::wide;
  if (mark == font::kDieresis && std::string_view("iuIU").find(letter.code) == std::string_view::npos) width = font::Width::narrow;
  const FontCode* any = nullptr;
  for (const FontCode& f : font::kFontCodes) {
    if (f.kind != Kind::mark || f.marks != mark) continue;
    if (f.width == width || f.width == font::Width::none) return &f;
    // A mark drawn in one width only takes that key whatever the letter's width, so the first key
    // found is kept in case none fits better.
    if (!any) any = &f;
  }
  return any;
}

std::optional<font::Mark> markOf(char32_t combining) {
  for (const font::MarkOrder& m : font::markOrder())
    if (m.combining == combining) return m.mark;
  return std::nullopt;
}

bool isCombining(char32_t c) { return c >= 0x300 && c < 0x370; }
bool isBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r'; }

// One character with its marks, as keys.
struct Cluster {
  const FontCode* code = nullptr;  // the letter or sign
  std::uint16_t marks = 0;
  bool unknownMark = false;
};

// The keys of a cluster in typing order; `after` puts every mark of a
// capital after it.
std::vector<const FontCode*> keysFor(const Cluster& c, bool after) {
  std::vector<const FontCode*> keys;
  const auto add = [&](bool overstrikes) {
    for (const font::MarkOrder& m : font::markOrder()) {
      if (!(c.marks & m.mark)) continue;
      // Picks one group a pass: the marks that stand beside a capital, or those drawn over it.
      // Within a group the order is markOrder()'s.
      if (((m.mark & font::kOverstrikes) != 0) != overstrikes) continue;
      keys.push_back(markKey(m.mark, *c.code));
    }
  };
  if (isCapital(*c.code) && !after) {
    add(false);
    keys.push_back(c.code);
    add(true);
    return keys;
  }
  keys.push_back(c.code);
  for (const font::MarkOrder& m : font::markOrder())
    if (c.marks & m.mark) keys.push_back(markKey(m.mark, *c.code));
  return keys;
}

// Reads the character at `i` with the marks after it.
Cluster clusterAt(std::u32string_view text, std::size_t& i) {
  Cluster c;
  // Splitting a composed letter first lets its own marks and the combining characters after it go
  // through one loop, so ά gives the same cluster as α with U+0301. `i` moves on by at least one,
  // which the callers' loops rely on to end.
  const std::u32string d = unicode::decomposedGreek(text[i++]);
  c.code = codeFor(d.front());
  std::u32string marks = d.substr(1);
  while (i < text.size() && isCombining(text[i])) marks += text[i++];
  for (char32_t m : marks) {
    if (const auto mark = markOf(m)) {
      c.marks |= *mark;
    } else {
      c.unknownMark = true;
    }
  }
  // A sign takes no marks, so a marked one counts as unknown and is passed on whole with what
  // follows it.
  if (c.code && c.code->kind != Kind::letter && c.marks) c.unknownMark = true;
  return c;
}

class Encoder {
 public:
  explicit Encoder(Converted& out) : out_(out) {}

  void run(std::u32string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
      if (isBlank(text[i])) {
        advance(text[i]);
        out_.text += static_cast<char>(text[i++]);
        continue;
      }
      std::size_t end = i;
      while (end < text.size() && !isBlank(text[end])) ++end;
      word(text.substr(i, end - i));
      i = end;
    }
  }

 private:
  void word(std::u32string_view w) {
    // Where the word starts, kept because advance() moves the members while the word is read. A
    // word holds no line end, so a character's column is the start plus its index: start 5, index
    // 2 gives column 7.
    const int line = line_, column = column_;
    // Built side by side: `keys` is what is written, `expected` the composed Unicode those keys
    // should read back as.
    std::string keys, expected;
    bool given = true;
    bool afterSmall = false;
    for (std::size_t i = 0; i < w.size();) {
      const std::size_t at = i;
      const Cluster c = clusterAt(w, i);
      // The last test catches a mark with no letter before it. Everything the cluster took, from
      // `at` up to `i`, is passed on unchanged.
      if (!c.code || c.unknownMark || isCombining(w[at])) {
        for (std::size_t k = at; k < i; ++k) {
          unicode::appendUtf8(keys, w[k]);
          unicode::appendUtf8(expected, w[k]);
        }
        if (!(i == at + 1 && passesQuietly(w[at]))) {
          warn(line, column + static_cast<int>(at), "a character the font cannot give, passed on as it is");
          // Ends the read-back check for this word, which has its warning already. A character
          // that passes quietly leaves the check on.
          given = false;
        }
        afterSmall = false;
        for (std::size_t k = at; k < i; ++k) advance(w[k]);
        continue;
      }
      for (const FontCode* k : keysFor(c, afterSmall)) keys += k->code;
      unicode::appendComposedGreek(expected, single(c.code->unicode), font::combiningMarks(c.marks));
      // Decides where the next capital's marks go: after it when a small letter stands directly
      // before, else around it.
      afterSmall = isSmall(*c.code);
      for (std::size_t k = at; k < i; ++k) advance(w[k]);
    }
    // The keys must give back what they stand for, in the converter.
    if (given && fromSpionicBytes(keys).text != expected)
      warn(line, column, "a word whose keys would read back otherwise; check it");
    out_.text += keys;
  }

  void advance(char32_t c) {
    if (c == U'\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
  }

  void warn(int line, int column, const char* what) {
    // The count goes on when the list is full, so the total stays right while the list stays
    // short.
    if (out_.warningCount++ < kKeptWarnings) out_.warnings.push_back({line, column, what});
  }

  Converted& out_;
  int line_ = 1, column_ = 1;
};

// The name of a key, as the chart gives it.
std::string nameOf(const FontCode& f) {
  if (f.kind == Kind::mark) {
    std::string name(f.name);
    if (f.width == font::Width::narrow) name += ", narrow";
    if (f.width == font::Width::wide) name += ", wide";
    return name;
  }
  constexpr std::pair<char, std::string_view> kNames[] = {
      {'a', "alpha"}, {'b', "beta"},   {'g', "gamma"}, {'d', "delta"},   {'e', "epsilon"}, {'z', "zeta"},
      {'h', "eta"},   {'q', "theta"},  {'i', "iota"},  {'k', "kappa"},   {'l', "lambda"},  {'m', "mu"},
      {'n', "nu"},    {'c', "xi"},     {'o', "omicron"}, {'p', "pi"},    {'r', "rho"},     {'s', "sigma"},
      {'j', "final sigma"}, {'t', "tau"}, {'u', "upsilon"}, {'f', "phi"}, {'x', "chi"},    {'y', "psi"},
      {'w', "omega"}, {'v', "digamma"}, {'`', "sampi"}, {'J', "capital qoppa"},
      {';', "question mark"}, {':', "raised dot"}, {'\'', "elision mark"}, {'-', "dash"}, {',', "comma"}, {'.', "full stop"},
  };
  // 'J' has an entry of its own; folded to 'j' it would be named a capital final sigma. 'W' folds
  // to 'w' and becomes "capital omega".
  const char small = isCapital(f) && f.code != 'J' ? static_cast<char>(f.code - 'A' + 'a') : f.code;
  for (const auto& [code, name] : kNames)
    if (code == small) return (small != f.code ? "capital " : "") + std::string(name);
  return {};
}

}  // namespace

void toSpionicBytes(std::string_view bytes, Converted& into) {
  // `into` may hold the piece before, so all that a conversion fills is reset first.
  into.text.clear();
  into.warnings.clear();
  into.warningCount = 0;
  into.noteCount = 0;
  into.pieces.clear();
  const auto utf8 = unicode::decodeUtf8(bytes);
  // One invalid sequence makes the whole input read as Windows-1252; the two are not mixed within
  // a call.
  into.readAsWindows1252 = !utf8;
  Encoder(into).run(utf8 ? *utf8 : unicode::decodeWindows1252(bytes));
}

Converted toSpionicBytes(std::string_view bytes) {
  Converted out;
  toSpionicBytes(bytes, out);
  return out;
}

std::size_t toSpionicCutPoint(std::string_view text) {
  // "ab\ncd" is cut at 3, the line end staying with the first piece.
  if (const auto nl = text.rfind('\n'); nl != std::string_view::npos) return nl + 1;
  const auto blank = text.find_last_of(" \t");
  // "ab cd" is cut at 2, the blank opening the next piece. A blank at 0 gives 0, since a cut there
  // would leave an empty piece. Words stay whole because mark order and the read-back check work
  // by word.
  return blank == std::string_view::npos || blank == 0 ? 0 : blank;
}

std::vector<Keys> keysOf(std::u32string_view text) {
  std::vector<Keys> out;
  for (std::size_t i = 0; i < text.size();) {
    if (isBlank(text[i])) {
      ++i;
      continue;
    }
    const std::size_t at = i;
    const Cluster c = clusterAt(text, i);
    Keys k;
    if (c.code && !c.unknownMark && !isCombining(text[at])) {
      unicode::appendComposedGreek(k.shown, single(c.code->unicode), font::combiningMarks(c.marks));
      // With `after` false a capital gets the keys it has at the start of a word.
      for (const FontCode* f : keysFor(c, false)) k.keys.push_back({f->code, nameOf(*f)});
    } else {
      for (std::size_t n = at; n < i; ++n) unicode::appendUtf8(k.shown, text[n]);
    }
    out.push_back(std::move(k));
  }
  return out;
}

}  // namespace dovetta::convert
