// SPDX-License-Identifier: MIT
#include "convert/spionic.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

#include "convert/unicode.h"
#include "font/font_map.h"

namespace dovetta::convert {
namespace {

using font::FontCode;
using font::Kind;
using font::kFontCodes;

// What an ASCII byte is to the converter. Bytes from 0x80 on are characters
// the font has no glyph for.
enum class Class : std::uint8_t { other, small, capital, letter, mark, carrier, sign, blank, newline };

struct Code {
  Class kind = Class::other;
  std::uint8_t length = 0;  // of bytes: the UTF-8 of a letter or sign
  std::uint8_t letter = 0;  // a letter's row in the composition table
  // Of a letter, the marks it cannot carry that a typing habit may have put
  // there: the dieresis on all but iota and upsilon, the smooth breathing
  // on a small consonant but rho.
  std::uint8_t habit = 0;
  std::uint16_t marks = 0;  // a mark key's marks
  char bytes[4] = {};
};

constexpr std::array<Code, 128> kCodes = [] {
  std::array<Code, 128> t{};
  for (char c : {'\t', '\r', '\n'}) {
    Code& code = t[static_cast<unsigned char>(c)];
    code.kind = c == '\n' ? Class::newline : Class::blank;
    code.length = 1;
    code.bytes[0] = c;
  }
  std::uint8_t letters = 0;
  for (const FontCode& f : kFontCodes) {
    Code& code = t[static_cast<unsigned char>(f.code)];
    switch (f.kind) {
      case Kind::letter:
        code.kind = f.code >= 'a' && f.code <= 'z'   ? Class::small
                    : f.code >= 'A' && f.code <= 'Z' ? Class::capital
                                                     : Class::letter;
        code.letter = letters++;
        if (code.kind != Class::letter && std::string_view("iuIU").find(f.code) == std::string_view::npos)
          code.habit = font::kDieresis;
        if (code.kind == Class::small && std::string_view("aehiouwr").find(f.code) == std::string_view::npos)
          code.habit |= font::kSmooth;
        break;
      case Kind::mark: code.kind = Class::mark; break;
      case Kind::carrier: code.kind = Class::carrier; break;
      case Kind::punctuation: code.kind = f.code == ' ' ? Class::blank : Class::sign; break;
    }
    code.marks = f.marks;
    if (f.kind != Kind::mark) {
      code.length = static_cast<std::uint8_t>(f.unicode.size());
      for (std::size_t i = 0; i < f.unicode.size(); ++i) code.bytes[i] = f.unicode[i];
    }
  }
  return t;
}();

// For the loop over plain text: the bytes that write their own text
// whatever stands around them, unless a mark follows (line ends count lines,
// and so are left to the full step), the mark keys, and the bytes from 0x80
// on, which may be an invisible character between a letter and its marks.
enum : std::uint8_t { kPlain = 1, kNewline = 2, kMarkKey = 3, kHigh = 4 };
constexpr std::array<std::uint8_t, 256> kPlainOrMark = [] {
  std::array<std::uint8_t, 256> t{};
  for (std::size_t c = 0; c < 128; ++c) {
    switch (kCodes[c].kind) {
      case Class::small:
      case Class::capital:
      case Class::letter:
      case Class::sign:
      case Class::blank:
      case Class::carrier: t[c] = kPlain; break;
      case Class::mark: t[c] = kMarkKey; break;
      case Class::newline: t[c] = kNewline; break;
      case Class::other: break;
    }
  }
  for (std::size_t c = 128; c < 256; ++c) t[c] = kHigh;
  return t;
}();

// A mark key's marks, with the top bit that says it is one.
// The " key is marked too: the dieresis it gives may have been a quotation mark.
constexpr std::uint16_t kMarkBits = 0x3FF, kQuoteKeyBit = 0x4000, kMarkKeyBit = 0x8000;
constexpr std::array<std::uint16_t, 256> kRunMarks = [] {
  std::array<std::uint16_t, 256> t{};
  for (std::size_t c = 0; c < 128; ++c)
    if (kCodes[c].kind == Class::mark)
      t[c] = static_cast<std::uint16_t>(kMarkKeyBit | (c == '"' ? kQuoteKeyBit : 0) | kCodes[c].marks);
  return t;
}();

constexpr std::size_t kLetterCount = [] {
  std::size_t n = 0;
  for (const FontCode& f : kFontCodes) n += f.kind == Kind::letter;
  return n;
}();
static_assert((font::kDieresis | font::kSmooth) <= 0xFF, "the marks of habits fit a byte");
static_assert(
    [] {
      for (const FontCode& f : kFontCodes)
        if (f.kind != Kind::mark && f.unicode.size() > 4) return false;
      return true;
    }(),
    "a letter or sign is one character");

using font::kOverstrikes;
constexpr std::size_t kMarkSets = 1 << 10;

// The most one letter, sign or run of marks writes: a letter of three bytes
// with nine marks left over (21), and a no-break space for a 7 after them.
constexpr std::size_t kMostPerStep = 32;

inline bool is(Class kind, const char* p, const char* end) {
  return p < end && static_cast<unsigned char>(*p) < 0x80 && kCodes[static_cast<unsigned char>(*p)].kind == kind;
}

// A letter with a set of marks, composed, in UTF-8.
struct Composed {
  std::uint8_t length = 0;
  char bytes[kMostPerStep - 8] = {};
};

// The compositions of one letter with every set of marks, worked out when
// the letter first comes with marks. Conversions on several threads share
// them: each row is filled once, under its once_flag, and read only after.
struct CompositionRow {
  std::atomic<bool> ready{false};
  std::once_flag once;
  std::array<Composed, kMarkSets> forms{};
};
std::array<CompositionRow, kLetterCount> gCompositions;

void fill(CompositionRow& row, const Code& letter) {
  std::call_once(row.once, [&] {
    const char32_t base = unicode::decodeUtf8({letter.bytes, letter.length}).value().front();
    std::string text;
    for (std::size_t set = 0; set < kMarkSets; ++set) {
      text.clear();
      unicode::appendComposedGreek(text, base, font::combiningMarks(static_cast<std::uint16_t>(set)));
      Composed& c = row.forms[set];
      c.length = static_cast<std::uint8_t>(text.size());
      std::memcpy(c.bytes, text.data(), text.size());
    }
    row.ready.store(true, std::memory_order_release);
  });
}

inline const Composed& composed(const Code& letter, std::uint16_t marks) {
  CompositionRow& row = gCompositions[letter.letter];
  if (!row.ready.load(std::memory_order_acquire)) [[unlikely]]
    fill(row, letter);
  return row.forms[marks];
}

// Marks that stand alone, as Unicode writes them after normalisation: the
// spacing form that the stand-ins draw for the key that gives just these
// marks; else one character made of a key's spacing form and the other
// marks, where Unicode has one (the dieresis with a circumflex); else the
// marks on a no-break space. A mark drawn across its letter is drawn alone
// as another sign, so it has no spacing form.
std::string spacing(std::uint16_t marks) {
  std::string out;
  for (bool exact : {true, false})
    for (const FontCode& f : kFontCodes) {
      if (f.kind != Kind::mark || f.place == font::Place::across) continue;
      if (exact ? f.marks != marks : (f.marks & ~marks) != 0) continue;
      const std::u32string drawn = unicode::decodeUtf8(f.drawn).value();
      if (drawn.size() != 1) continue;
      out.clear();
      unicode::appendComposedGreek(out, unicode::composedForm(drawn.front()),
                                   font::combiningMarks(static_cast<std::uint16_t>(marks & ~f.marks)));
      if (unicode::decodeUtf8(out).value().size() == 1) return out;
    }
  out = "\u00A0";
  for (char32_t c : font::combiningMarks(marks)) unicode::appendUtf8(out, c);
  return out;
}

// The UTF-8 of the characters that show nothing, and of those the font
// has no glyph for that are plainly meant as typed: typographic quotes and
// dashes, the ellipsis, the no-break space.
constexpr std::string_view kInvisible[] = {"\u00AD", "\u200B", "\u200C", "\u200D", "\u2060", "\uFEFF"};
constexpr std::string_view kMeant[] = {"\u00A0", "\u00AB", "\u00BB", "\u2013", "\u2014", "\u2018", "\u2019",
                                       "\u201C", "\u201D", "\u201E", "\u2026", "\u2039", "\u203A"};

// The length of the character at `p` if it is one of `set`, else 0.
template <std::size_t N>
std::size_t oneOf(const std::string_view (&set)[N], const char* p, const char* end) {
  if (p == end || static_cast<unsigned char>(*p) < 0x80) return 0;
  const std::string_view rest(p, static_cast<std::size_t>(end - p));
  for (std::string_view c : set)
    if (rest.starts_with(c)) return c.size();
  return 0;
}

const char* skipInvisible(const char* p, const char* end) {
  while (const std::size_t n = oneOf(kInvisible, p, end)) p += n;
  return p;
}

class Converter {
 public:
  // `trusted`: the bytes are known to be UTF-8, as those encoded from code
  // points are; otherwise a byte that is not stops the run.
  Converter(std::string_view in, Converted& out, bool pieces, bool trusted, const Options& options)
      : begin_(in.data()), p_(in.data()), end_(in.data() + in.size()), lineStart_(in.data()),
        out_(out), pieces_(pieces), trusted_(trusted), habits_(!options.asTyped) {
    counted_ = begin_;
  }

  // False where the bytes turned out not to be UTF-8.
  bool run() {
    out_.text.clear();
    out_.warnings.clear();
    out_.warningCount = 0;
    out_.noteCount = 0;
    out_.pieces.clear();
    // Greek takes two bytes a letter: room for twice the input, and more
    // only for text of many three-byte signs.
    out_.text.resize(2 * static_cast<std::size_t>(end_ - begin_) + kMostPerStep);
    w_ = out_.text.data();
    while (p_ < end_) {
      // Marks waiting for their capital, and pieces, take the full step.
      if (!pieces_ && !forward_) {
        plainRun();
        if (p_ == end_) break;
      }
      if (room() < kMostPerStep) grow();
      const auto c = static_cast<unsigned char>(*p_);
      if (c >= 0x80) {
        if (!other()) return false;
        continue;
      }
      const Code& code = kCodes[c];
      switch (code.kind) {
        case Class::small:
        case Class::capital: letter(code); break;
        case Class::sign:
        case Class::letter: sign(code); break;
        case Class::blank: sign(code); break;
        case Class::newline:
          sign(code);
          ++line_;
          lineStart_ = p_;
          break;
        case Class::mark: markRun(p_, p_); break;
        case Class::carrier:
          if (is(Class::mark, p_ + 1, end_)) {
            markRun(p_, p_ + 1);
          } else {
            sign(code);
          }
          break;
        case Class::other:
          warn(p_, "a character the font has no glyph for, passed on as it is");
          piece(p_);
          *w_++ = static_cast<char>(c);
          ++p_;
          break;
      }
    }
    out_.text.resize(static_cast<std::size_t>(w_ - out_.text.data()));
    return true;
  }

 private:
  std::size_t room() const { return static_cast<std::size_t>(out_.text.data() + out_.text.size() - w_); }

  // Most of any text goes in a tight loop: letters and signs with no mark
  // after them write their own bytes, line ends too (counted on the way),
  // and a small letter takes the marks after it, up to three, found
  // without a loop whose end the text would make hard to foresee. It
  // leaves to the full step whatever needs more: marks after anything
  // else, a mark typed twice, a longer run, a mark a habit may read, and
  // the last bytes, which have too few after them to look at.
  void plainRun() {
    const char* const last = end_ - std::min<std::ptrdiff_t>(end_ - p_, 4);
    while (p_ < last) {
      // No input byte makes more than four output bytes; a composition is
      // copied as a whole word of kMostPerStep - 8.
      const std::size_t room = this->room();
      const std::size_t n =
          std::min(static_cast<std::size_t>(last - p_), room < kMostPerStep ? 0 : (room - kMostPerStep) / 4);
      if (n == 0) {
        grow();
        continue;
      }
      const char* p = p_;
      const char* const stop = p + n;
      char* w = w_;
      const std::uint8_t habits = habits_ ? 0xFF : 0;
      int line = line_;
      const char* lineStart = lineStart_;
      while (p < stop) {
        const auto c = static_cast<unsigned char>(p[0]);
        const std::uint8_t kind = kPlainOrMark[c];
        if (kind != kPlain && kind != kNewline) break;
        const Code& code = kCodes[c];
        // Before a byte from 0x80 on the full step looks for marks past it.
        const std::uint8_t next = kPlainOrMark[static_cast<unsigned char>(p[1])];
        if (next < kMarkKey) {
          std::memcpy(w, code.bytes, 4);
          w += code.length;
          ++p;
          if (kind == kNewline) ++line, lineStart = p;
          continue;
        }
        if (next == kHigh) break;
        // The run of marks, up to three, and whether it goes on past them.
        const std::uint16_t a = kRunMarks[static_cast<unsigned char>(p[1])], b = kRunMarks[static_cast<unsigned char>(p[2])],
                            m = kRunMarks[static_cast<unsigned char>(p[3])], d = kRunMarks[static_cast<unsigned char>(p[4])];
        const auto ones = [](std::uint16_t x) { return static_cast<std::uint16_t>(0 - (x >> 15)); };
        const std::uint16_t inB = ones(b), inM = inB & ones(m), inD = inM & ones(d);
        const std::uint16_t marks = static_cast<std::uint16_t>((a | (b & inB) | (m & inM)) & kMarkBits);
        const std::uint16_t twice = static_cast<std::uint16_t>(((a & b & inB) | ((a | b) & m & inM)) & kMarkBits);
        const char* const after = p + 2 + (inB & 1) + (inM & 1);
        if (code.kind == Class::small) {
          if (twice | inD | (marks & code.habit & habits)) break;
          const Composed& composedForm = composed(code, marks);
          std::memcpy(w, composedForm.bytes, sizeof composedForm.bytes);
          w += composedForm.length;
          p = after;
          continue;
        }
        // After a blank, a sign or a line end, marks go to the capital right
        // after them, which here has none of its own; the " key may have
        // been a quotation mark, and a 7 carries, so those take the full step.
        if (code.kind != Class::blank && code.kind != Class::sign && code.kind != Class::newline) break;
        const std::uint16_t quote = static_cast<std::uint16_t>(((a | (b & inB) | (m & inM)) & kQuoteKeyBit));
        if (twice | inD | quote || after + 1 >= end_ || !is(Class::capital, after, end_) ||
            kPlainOrMark[static_cast<unsigned char>(after[1])] >= kMarkKey)
          break;
        std::memcpy(w, code.bytes, 4);
        w += code.length;
        const Composed& capital = composed(kCodes[static_cast<unsigned char>(*after)], marks);
        std::memcpy(w, capital.bytes, sizeof capital.bytes);
        w += capital.length;
        if (kind == kNewline) ++line, lineStart = p + 1;
        p = after + 1;
      }
      p_ = p;
      w_ = w;
      line_ = line;
      lineStart_ = lineStart;
      if (p < stop) return;
    }
  }

  void grow() {
    const std::size_t written = static_cast<std::size_t>(w_ - out_.text.data());
    out_.text.resize(2 * out_.text.size());
    w_ = out_.text.data() + written;
  }

  void put(const char* bytes, std::size_t length) {
    std::memcpy(w_, bytes, length);
    w_ += length;
  }
  void put(const std::string& s) { put(s.data(), s.size()); }

  void sign(const Code& code) {
    piece(p_);
    // A whole word of four bytes at once: there is always room for it.
    std::memcpy(w_, code.bytes, 4);
    w_ += code.length;
    ++p_;
  }

  // A small letter or a capital, with the marks after it that are its own.
  void letter(const Code& code) {
    const char* const at = p_++;
    std::uint16_t marks = std::exchange(forward_, 0);
    const char* const invisible = p_;
    const char* const runAt = skipInvisible(p_, end_);
    if (is(Class::mark, runAt, end_)) {
      p_ = runAt;
      const Run run = scan();
      const char* const capital = capitalAfter();
      std::uint16_t back = run.marks;
      // Between two capitals the overstrikes stay on the one they were
      // typed after; breathings and accents stand left of the next.
      if (code.kind == Class::capital && capital) {
        back &= kOverstrikes;
        forward_ = run.marks & ~kOverstrikes;
      }
      // Typing habits, at the end of a word.
      const char* quote = nullptr;
      bool elision = false;
      if (habits_ && (back & code.habit) && !forward_ && endsWord(p_)) {
        if (run.quote && (code.habit & font::kDieresis)) {
          quote = run.quote;
          back &= ~font::kDieresis;
        }
        elision = back == font::kSmooth && (code.habit & font::kSmooth);
        if (elision) back = 0;
      }
      marks |= back;
      emitLetter(at, code, marks);
      if (invisible != runAt) {
        piece(invisible);
        put(invisible, static_cast<std::size_t>(runAt - invisible));
      }
      if (elision || quote) {
        piece(runAt);
        if (elision) put("\u2019", 3);
        if (quote) put("\u201D", 3);
        if (elision) note(runAt, "read as elision");
        if (quote) note(quote, "read as quotation mark");
      }
      if (run.twice) warn(run.twice, "a mark typed twice, kept once");
      if (forward_) carrierBefore(capital);
      return;
    }
    emitLetter(at, code, marks);
  }

  // Whether a word ends at `p`: no letter or mark follows, over anything
  // invisible.
  bool endsWord(const char* p) const {
    p = skipInvisible(p, end_);
    if (p == end_ || static_cast<unsigned char>(*p) >= 0x80) return true;
    switch (kCodes[static_cast<unsigned char>(*p)].kind) {
      case Class::small:
      case Class::capital:
      case Class::letter:
      case Class::mark: return false;
      default: return true;
    }
  }

  void emitLetter(const char* at, const Code& code, std::uint16_t marks) {
    piece(at);
    if (marks == 0) {
      std::memcpy(w_, code.bytes, 4);
      w_ += code.length;
      return;
    }
    const Composed& c = composed(code, marks);
    std::memcpy(w_, c.bytes, sizeof c.bytes);
    w_ += c.length;
  }

  // A run of marks with no letter right before it, at `marksAt`, where
  // `start` is the 7 typed before it or the run itself.
  void markRun(const char* start, const char* marksAt) {
    p_ = marksAt;
    Run run = scan();
    // The " key before a word, with no letter before it: a quotation mark.
    if (habits_ && run.quote && start == marksAt && p_ < end_ &&
        static_cast<unsigned char>(*p_) < 0x80 && !endsWord(p_)) {
      piece(start);
      put("\u201C", 3);
      note(run.quote, "read as quotation mark");
      run.marks &= static_cast<std::uint16_t>(~font::kDieresis);
      if (run.marks == 0) {
        if (run.twice) warn(run.twice, "a mark typed twice, kept once");
        return;
      }
    }
    const char* const capital = capitalAfter();
    if (!capital) {
      // The 7 before the run carried marks that stand alone; they take its place.
      piece(start);
      put(spacing(run.marks));
      warn(start, "marks that belong to no letter, written as standing alone");
      if (run.twice) warn(run.twice, "a mark typed twice, kept once");
      return;
    }
    if (run.twice) warn(run.twice, "a mark typed twice, kept once");
    forward_ = run.marks;
    if (start != marksAt) keepOrDropCarrier(start);
    carrierBefore(capital);
  }

  // The 7 between a run of marks and the capital they go to, if any.
  void carrierBefore(const char* capital) {
    if (p_ == capital) return;
    keepOrDropCarrier(p_);
    p_ = capital;
  }

  // A 7 typed to carry marks: where what stands before it, over any marks,
  // is a blank or the start of the line, it was there only for the marks;
  // anywhere else the reader saw a space.
  void keepOrDropCarrier(const char* seven) {
    const char* q = seven;
    while (q > begin_ && is(Class::mark, q - 1, end_)) --q;
    const bool afterBlank = q == begin_ || is(Class::blank, q - 1, end_) || is(Class::newline, q - 1, end_);
    if (!afterBlank) {
      piece(seven);
      put("\u00A0", 2);
    }
  }

  struct Run {
    std::uint16_t marks = 0;
    const char* twice = nullptr;  // the first key that gave a mark again
    const char* quote = nullptr;  // the first " key, which may have been a quotation mark
  };
  Run scan() {
    Run run;
    while (is(Class::mark, p_, end_)) {
      const std::uint16_t m = kCodes[static_cast<unsigned char>(*p_)].marks;
      if ((run.marks & m) && !run.twice) run.twice = p_;
      if (*p_ == '"' && !run.quote) run.quote = p_;
      run.marks |= m;
      ++p_;
    }
    return run;
  }

  // The capital right after the run, over a 7 typed between, or nullptr.
  const char* capitalAfter() const {
    if (is(Class::capital, p_, end_)) return p_;
    if (is(Class::carrier, p_, end_) && is(Class::capital, p_ + 1, end_)) return p_ + 1;
    return nullptr;
  }

  // A character from 0x80 on passes through, with a warning.
  bool other() {
    const std::size_t length = trusted_ ? sequenceLength() : unicode::utf8SequenceLength(p_, end_);
    if (length == 0) return false;
    if (!oneOf(kInvisible, p_, end_) && !oneOf(kMeant, p_, end_))
      warn(p_, "a character the font has no glyph for, passed on as it is");
    piece(p_);
    put(p_, length);
    p_ += length;
    return true;
  }
  std::size_t sequenceLength() const {
    const auto b = static_cast<unsigned char>(*p_);
    const std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    return std::min(n, static_cast<std::size_t>(end_ - p_));
  }

  void piece(const char* at) {
    if (pieces_) out_.pieces.push_back({characterIndex(at), static_cast<std::size_t>(w_ - out_.text.data())});
  }

  // Characters are counted only where a position is asked for, from the
  // last one asked for.
  std::size_t characterIndex(const char* at) {
    if (at < counted_) counted_ = begin_, characters_ = 0;
    for (; counted_ < at; ++counted_) characters_ += (static_cast<unsigned char>(*counted_) & 0xC0) != 0x80;
    return characters_;
  }

  void warn(const char* at, const char* what, bool note = false) {
    if ((note ? out_.noteCount : out_.warningCount)++ >= kKeptWarnings && !pieces_) return;
    if (columnAt_ < lineStart_ || at < columnAt_) columnAt_ = lineStart_, column_ = 1;
    for (; columnAt_ < at; ++columnAt_) column_ += (static_cast<unsigned char>(*columnAt_) & 0xC0) != 0x80;
    out_.warnings.push_back({line_, column_, what, note});
  }
  void note(const char* at, const char* what) { warn(at, what, true); }

  const char* const begin_;
  const char* p_;
  const char* const end_;
  const char* lineStart_;
  Converted& out_;
  const bool pieces_;
  const bool trusted_;
  const bool habits_;
  char* w_ = nullptr;
  int line_ = 1;
  const char* columnAt_ = nullptr;  // where column_ was counted to
  int column_ = 1;
  const char* counted_ = nullptr;  // where characters_ was counted to
  std::size_t characters_ = 0;
  std::uint16_t forward_ = 0;  // marks for the capital that comes next
};

// Where the text may be cut between `before` and `after` with the same
// result as converting it whole: a run of marks takes the letter before it
// or the capital after it (over a carrier 7), so never inside such a run or
// next to a 7.
bool cuttableBefore(unsigned char c) {
  if (c >= 0x80) return false;
  if (c == ' ' || c == '\t') return true;
  if (c == '7') return false;
  const font::FontCode* f = font::fontCode(c);
  return !f || (f->kind != font::Kind::letter && f->kind != font::Kind::mark);
}
bool cuttableBetweenLetters(unsigned char before, unsigned char after) {
  if (before >= 0x80 || after >= 0x80 || before == '7' || after == '7') return false;
  const font::FontCode* b = font::fontCode(before);
  const font::FontCode* a = font::fontCode(after);
  return !(b && b->kind == font::Kind::mark) && !(a && a->kind == font::Kind::mark);
}


}  // namespace

Converted fromSpionic(std::u32string_view text, bool pieces, const Options& options) {
  Converted out;
  const std::string bytes = unicode::encodeUtf8(text);
  Converter(bytes, out, pieces, true, options).run();
  return out;
}

void fromSpionicBytes(std::string_view bytes, Converted& into, const Options& options) {
  into.readAsWindows1252 = false;
  if (Converter(bytes, into, false, false, options).run()) return;
  const std::string utf8 = unicode::windows1252ToUtf8(bytes);
  Converter(utf8, into, false, true, options).run();
  into.readAsWindows1252 = true;
}

Converted fromSpionicBytes(std::string_view bytes, const Options& options) {
  Converted out;
  fromSpionicBytes(bytes, out, options);
  return out;
}

bool passesQuietly(char32_t c) {
  std::string utf8;
  unicode::appendUtf8(utf8, c);
  const char* const end = utf8.data() + utf8.size();
  return oneOf(kInvisible, utf8.data(), end) == utf8.size() || oneOf(kMeant, utf8.data(), end) == utf8.size();
}

std::size_t cutPoint(std::string_view text) {
  if (const auto nl = text.rfind('\n'); nl != std::string_view::npos) return nl + 1;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = text.size(); i-- > 1;)
    if (cuttableBefore(p[i])) return i;
  // Between two letters, or between the marks of a small letter and the
  // letter after them, where none of the marks is one a typing habit reads
  // at a word's end: the small letter takes them all whatever follows. A
  // run of marks is looked over once, so the search stays linear.
  const auto code = [&](std::size_t i) -> const Code* { return p[i] < 0x80 ? &kCodes[p[i]] : nullptr; };
  for (std::size_t i = text.size(); i-- > 1;) {
    if (cuttableBetweenLetters(p[i - 1], p[i])) return i;
    const Code* after = code(i);
    if (!after || (after->kind != Class::small && after->kind != Class::capital && after->kind != Class::letter)) continue;
    std::size_t j = i;
    std::uint16_t marks = 0;
    while (j > 0 && code(j - 1) && code(j - 1)->kind == Class::mark) marks |= code(--j)->marks;
    if (j == i) continue;
    if (j > 0 && code(j - 1) && code(j - 1)->kind == Class::small && !(marks & code(j - 1)->habit)) return i;
    i = j;  // no place inside the run, nor before it
  }
  return 0;
}

}  // namespace dovetta::convert
