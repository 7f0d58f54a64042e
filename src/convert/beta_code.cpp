// SPDX-License-Identifier: MIT
#include "convert/beta_code.h"

#include <cctype>
#include <string>

#include "convert/unicode.h"
#include "font/font_map.h"

namespace dovetta::convert {
namespace {

using font::FontCode;
using font::Kind;

// The marks Beta Code writes with the keys SPIonic gives them to.
constexpr std::string_view kMarkKeys = ")(/\\=+|?";

// The marks of one key as bits, 0 for any other character. The result of fontCode is used
// unchecked, so each key in kMarkKeys must have an entry in the font's table.
std::uint16_t marksOf(char c) {
  if (kMarkKeys.find(c) == std::string_view::npos) return 0;
  return font::fontCode(static_cast<unsigned char>(c))->marks;
}

// A Beta Code letter, either case, as the font's small letter; j, SPIonic's
// final sigma, is none.
const FontCode* letterOf(char c) {
  const char small = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (small < 'a' || small > 'z' || small == 'j') return nullptr;
  const FontCode* f = font::fontCode(static_cast<unsigned char>(small));
  return f && f->kind == Kind::letter ? f : nullptr;
}

// Needs valid UTF-8 that is not empty, and returns its first code point only.
char32_t codePoint(std::string_view utf8) { return unicode::decodeUtf8(utf8).value().front(); }

// The numbered codes this reader knows, from the TLG Beta Code Manual.
struct Numbered {
  // The sign and all its digits, compared as a whole: #12 is not #1 followed by a 2.
  std::string_view code;
  std::string_view text;
};
constexpr Numbered kNumbered[] = {
    {"#1", "\u03DF"},  // koppa
    {"#2", "\u03DB"},  // stigma
    {"#3", "\u03D9"},  // archaic koppa
    {"#5", "\u03E1"},  // sampi
    {"[1", "("}, {"]1", ")"}, {"[2", "\u27E8"}, {"]2", "\u27E9"},
    {"[3", "{"}, {"]3", "}"}, {"[4", "\u27E6"}, {"]4", "\u27E7"},
};
// The signs that take a number to make a numbered code.
constexpr std::string_view kNumberedSigns = "#%@[]\"<>{}";

// One pass with p_ over the input, which must outlive the reader. Every branch of run() moves p_
// forward, and latin_ refers to the caller's flag, so the state outlasts this object.
class Reader {
 public:
  Reader(std::string_view in, Converted& out, bool& latin) : p_(in.data()), end_(in.data() + in.size()), out_(out), latin_(latin) {}

  // Clears what an earlier piece left in the output, so one Converted can be used again. The order
  // of the tests matters: line ends and the & and $ switches come before the Latin test, or a
  // stretch of Latin could neither count lines nor end.
  void run() {
    out_.text.clear();
    out_.warnings.clear();
    out_.warningCount = 0;
    out_.noteCount = 0;
    out_.pieces.clear();
    lineStart_ = p_;
    while (p_ < end_) {
      const char c = *p_;
      if (c == '\n') {
        out_.text += c;
        ++p_;
        ++line_;
        lineStart_ = p_;
        continue;
      }
      if (c == '&' || c == '$') {
        latin_ = c == '&';
        ++p_;
        skipDigits();
        continue;
      }
      if (latin_ || static_cast<unsigned char>(c) >= 0x80) {
        passOn();
        continue;
      }
      if (c == '*') {
        capital();
        continue;
      }
      if (const FontCode* f = letterOf(c)) {
        small(*f);
        continue;
      }
      // Marks after a letter were already taken by small() or capital(), so those met here stand
      // alone.
      if (marksOf(c)) {
        const char* at = p_;
        const std::uint16_t marks = scanMarks();
        out_.text += standing(marks);
        warn(at, "marks that belong to no letter, written as standing alone");
        continue;
      }
      // Without a digit after it the sign falls through to sign(), where a lone # becomes the
      // numeral sign.
      if (kNumberedSigns.find(c) != std::string_view::npos && p_ + 1 < end_ && std::isdigit(static_cast<unsigned char>(p_[1]))) {
        numbered();
        continue;
      }
      if (std::isalpha(static_cast<unsigned char>(c))) {
        warn(p_, "no Beta Code letter, passed on as it is");
        passOn();
        continue;
      }
      sign(c);
    }
  }

 private:
  void skipDigits() {
    while (p_ < end_ && std::isdigit(static_cast<unsigned char>(*p_))) ++p_;
  }

  // Each mark is a bit, so the order typed is lost on purpose: a/) and a)/ give the same set.
  std::uint16_t scanMarks() {
    std::uint16_t marks = 0;
    for (; p_ < end_ && marksOf(*p_); ++p_) {
      const std::uint16_t m = marksOf(*p_);
      if (marks & m) warn(p_, "a mark typed twice, kept once");
      marks |= m;
    }
    return marks;
  }

  // s, s1, s2, s3: the sigma the place or the number asks for.
  char32_t sigma(bool capital) {
    // p_ already stands after the s, so a digit here belongs to it and is used up: s1 gives σ, *s3
    // gives Ϲ.
    if (p_ < end_ && *p_ >= '1' && *p_ <= '3') {
      const char n = *p_++;
      if (n == '3') return capital ? U'\u03F9' : U'\u03F2';
      return capital ? U'\u03A3' : n == '1' ? U'\u03C3' : U'\u03C2';
    }
    if (capital) return U'\u03A3';
    // Looks past the marks without using them up, as the caller still has to read them.
    const char* q = p_;
    while (q < end_ && marksOf(*q)) ++q;
    const bool wordGoesOn = q < end_ && (letterOf(*q) || *q == '*');
    return wordGoesOn ? U'\u03C3' : U'\u03C2';
  }

  // The letter is passed before sigma() looks for its number, and the number is read before the
  // marks.
  void small(const FontCode& f) {
    const bool isSigma = f.code == 's';
    ++p_;
    const char32_t base = isSigma ? sigma(false) : codePoint(f.unicode);
    unicode::appendComposedGreek(out_.text, base, font::combiningMarks(scanMarks()));
  }

  void capital() {
    const char* const at = p_++;
    // Marks before and after the letter end up in one set: in *)/A the breathing and accent are
    // read here and wait for the A.
    std::uint16_t marks = scanMarks();
    const FontCode* f = p_ < end_ ? letterOf(*p_) : nullptr;
    if (!f) {
      warn(at, "a * with no letter after it, passed on as it is");
      out_.text += '*';
      if (marks) out_.text += standing(marks);
      return;
    }
    ++p_;
    char32_t base;
    if (f->code == 's') {
      base = sigma(true);
    } else {
      // The capital is found through the font's own table: a leads to the entry of A, and its
      // Unicode text gives the base.
      base = codePoint(font::fontCode(static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(f->code))))->unicode);
    }
    marks |= scanMarks();
    unicode::appendComposedGreek(out_.text, base, font::combiningMarks(marks));
  }

  void numbered() {
    const char* const at = p_++;
    skipDigits();
    // [1 is found and gives an opening parenthesis; %13 is not, and is written out whole with a
    // warning.
    const std::string_view code(at, static_cast<std::size_t>(p_ - at));
    for (const Numbered& n : kNumbered)
      if (n.code == code) {
        out_.text += n.text;
        return;
      }
    warn(at, "a Beta Code code this reader does not know, passed on as it is");
    out_.text += code;
  }

  void sign(char c) {
    switch (c) {
      case ':': out_.text += "\u00B7"; break;
      case '\'': out_.text += "\u2019"; break;
      case '_': out_.text += "\u2014"; break;
      case '#': out_.text += "\u02B9"; break;  // the numeral sign, as normalisation form C writes it
      default: out_.text += c; break;
    }
    ++p_;
  }

  // A character of the Latin stretch, or one from 0x80 on, as it is.
  void passOn() {
    // Takes a whole UTF-8 sequence at once, so no character is split; convert() hands over valid
    // UTF-8 only.
    const auto b = static_cast<unsigned char>(*p_);
    std::size_t n = 1;
    if (b >= 0x80) {
      n = unicode::utf8SequenceLength(p_, end_);
      if (!latin_) warn(p_, "a character Beta Code does not write, passed on as it is");
    }
    out_.text.append(p_, n);
    p_ += n;
  }

  // Marks with no letter: each key's spacing form where the font has one.
  static std::string standing(std::uint16_t marks) {
    std::string out;
    if (const std::string_view alone = font::spacingForm(static_cast<font::Mark>(marks)); !alone.empty()) {
      unicode::appendUtf8(out, unicode::composedForm(codePoint(alone)));
      return out;
    }
    // Where the font has no single sign for the whole set, a no-break space carries the combining
    // marks.
    out = "\u00A0";
    for (char32_t c : font::combiningMarks(marks)) unicode::appendUtf8(out, c);
    return out;
  }

  void warn(const char* at, const char* what) {
    // Every warning is counted, but only the first kKeptWarnings are stored with their place.
    if (out_.warningCount++ >= kKeptWarnings) return;
    int column = 1;
    // Continuation bytes add nothing, so columns count characters: after one two-byte letter the
    // column is 2, not 3.
    for (const char* q = lineStart_; q < at; ++q) column += (static_cast<unsigned char>(*q) & 0xC0) != 0x80;
    out_.warnings.push_back({line_, column, what});
  }

  const char* p_;
  const char* const end_;
  const char* lineStart_ = nullptr;
  Converted& out_;
  bool& latin_;
  int line_ = 1;
};

}  // namespace

// A piece is read as UTF-8 only if all of it is valid; a single wrong byte makes the whole piece
// Windows-1252. Each piece gets a new Reader, so the lines in its warnings count from the piece's
// start.
void BetaCodeReader::convert(std::string_view bytes, Converted& into) {
  into.readAsWindows1252 = false;
  bool ok = true;
  if (unicode::validUtf8Prefix(bytes.data(), bytes.size(), ok) == bytes.size() && ok) {
    Reader(bytes, into, latin_).run();
    return;
  }
  const std::string utf8 = unicode::windows1252ToUtf8(bytes);
  Reader(utf8, into, latin_).run();
  into.readAsWindows1252 = true;
}

Converted fromBetaCode(std::string_view bytes) {
  Converted out;
  BetaCodeReader().convert(bytes, out);
  return out;
}

// Cutting before a blank keeps each word whole, which the choice between σ and ς needs. In "ab cd"
// the cut is at 2 and the blank opens the next part; a blank at 0 is no cut, as the first part
// would be empty.
std::size_t betaCodeCutPoint(std::string_view text) {
  if (const auto nl = text.rfind('\n'); nl != std::string_view::npos) return nl + 1;
  const auto blank = text.find_last_of(" \t");
  return blank == std::string_view::npos || blank == 0 ? 0 : blank;
}

}  // namespace dovetta::convert
