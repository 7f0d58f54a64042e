#include "convert/spionic.h"

#include <array>
#include <optional>
#include <utility>

#include "convert/unicode.h"
#include "font/font_map.h"

namespace dovetta::convert {
namespace {

using font::FontCode;
using font::Kind;

using font::fontCode;

bool isMark(char32_t c) {
  const FontCode* f = fontCode(c);
  return f && f->kind == Kind::mark;
}
bool isSmallLetter(char32_t c) { return c >= 'a' && c <= 'z'; }
bool isCapital(char32_t c) { return c >= 'A' && c <= 'Z'; }

// The letter of each letter key, decoded once.
const std::array<char32_t, 128>& letters() {
  static const std::array<char32_t, 128> table = [] {
    std::array<char32_t, 128> t{};
    for (const FontCode& f : font::fontCodes())
      if (f.kind == Kind::letter) t[static_cast<unsigned char>(f.code)] = unicode::decodeUtf8(f.unicode).value().front();
    return t;
  }();
  return table;
}

char32_t letterOf(char32_t c) { return letters()[c]; }

// The combining marks of a set, in the order they follow a letter.
struct Combining {
  std::array<char32_t, 10> marks{};
  std::size_t count = 0;
  std::u32string_view view() const { return {marks.data(), count}; }
};
Combining combining(std::uint16_t set) {
  Combining out;
  for (const font::MarkOrder& m : font::markOrder())
    if (set & m.mark) out.marks[out.count++] = m.combining;
  return out;
}

// Marks that stand alone, as Unicode writes them after normalisation: the
// spacing forms where there are any, else the marks on a no-break space.
std::u32string spacing(std::uint16_t marks) {
  using namespace font;
  struct Form {
    std::uint16_t marks;
    char32_t spacing;
  };
  static constexpr Form kForms[] = {
      {kSmooth, U'\u1FBF'},           {kRough, U'\u1FFE'},
      {kSmooth | kAcute, U'\u1FCE'},  {kSmooth | kGrave, U'\u1FCD'},
      {kRough | kAcute, U'\u1FDE'},   {kRough | kGrave, U'\u1FDD'},
      {kSmooth | kCircumflex, U'\u1FCF'}, {kRough | kCircumflex, U'\u1FDF'},
      {kDieresis | kAcute, U'\u0385'}, {kDieresis | kGrave, U'\u1FED'},
      {kDieresis | kCircumflex, U'\u1FC1'},
      {kAcute, U'\u00B4'},            {kGrave, U'\u0060'},
      {kCircumflex, U'\u1FC0'},       {kDieresis, U'\u00A8'},
      {kIotaSubscript, U'\u037A'},    {kMacron, U'\u00AF'},
      {kOverline, U'\u203E'},
  };
  for (const Form& f : kForms)
    if (f.marks == marks) return std::u32string(1, f.spacing);
  return U"\u00A0" + std::u32string(combining(marks).view());
}

class Converter {
 public:
  Converter(std::u32string_view in, bool pieces) : in_(in), pieces_(pieces) {}

  Converted run() {
    result_.text.reserve(in_.size() * 2);
    for (i_ = 0; i_ < in_.size();) step();
    flush();
    return std::move(result_);
  }

 private:
  void step() {
    const char32_t c = in_[i_];
    const FontCode* f = fontCode(c);
    if (f && f->kind == Kind::mark) return markRun();
    if (c == '7' && i_ + 1 < in_.size() && isMark(in_[i_ + 1])) {
      advance();  // a carrier: the run after it decides what becomes of it
      return markRun(true);
    }
    flush();
    if (f && f->kind == Kind::letter) {
      // A capital takes the marks typed before it.
      pending_ = Letter{letterOf(c), isSmallLetter(c), isCapital(c), std::exchange(forward_, 0)};
      pendingAt_ = i_;
    } else if (f) {
      piece(i_);
      result_.text += f->unicode;
    } else {
      if (c != '\n' && c != '\r' && c != '\t') warn(line_, column_, "a character the font has no glyph for, passed on as it is");
      piece(i_);
      unicode::appendUtf8(result_.text, c);
    }
    advance();
  }

  // A run of mark keys from the current position.
  void markRun(bool afterCarrier = false) {
    const int line = line_, column = afterCarrier ? column_ - 1 : column_;
    const std::size_t start = afterCarrier ? i_ - 1 : i_;
    const bool rightAfterLetter = !afterCarrier && pending_ && pendingAt_ + 1 == i_;
    std::uint16_t marks = 0;
    while (i_ < in_.size() && isMark(in_[i_])) {
      marks |= fontCode(in_[i_])->marks;
      advance();
    }
    if (rightAfterLetter && pending_->small) {
      pending_->marks |= marks;
      return;
    }
    // To the capital after, over a 7 typed between.
    std::size_t next = i_;
    if (next + 1 < in_.size() && in_[next] == '7' && isCapital(in_[next + 1])) ++next;
    if (next < in_.size() && isCapital(in_[next])) {
      while (i_ < next) advance();
      forward_ = marks;
      return;
    }
    if (rightAfterLetter && pending_->capital) {
      pending_->marks |= marks;
      return;
    }
    flush();
    piece(start);
    result_.text += unicode::encodeUtf8(spacing(marks));
    warn(line, column, "marks that belong to no letter, written as standing alone");
  }

  void flush() {
    if (!pending_) return;
    const Letter l = *pending_;
    pending_.reset();
    piece(pendingAt_);
    if (l.marks == 0) return unicode::appendUtf8(result_.text, l.letter);
    unicode::appendComposedGreek(result_.text, l.letter, combining(l.marks).view());
  }

  void piece(std::size_t source) {
    if (pieces_) result_.pieces.push_back({source, result_.text.size()});
  }

  void advance() {
    if (in_[i_] == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    ++i_;
  }

  void warn(int line, int column, const char* what) { result_.warnings.push_back({line, column, what}); }

  struct Letter {
    char32_t letter;
    bool small, capital;
    std::uint16_t marks;
  };

  std::u32string_view in_;
  bool pieces_;
  std::size_t i_ = 0;
  int line_ = 1, column_ = 1;
  std::optional<Letter> pending_;
  std::size_t pendingAt_ = 0;
  std::uint16_t forward_ = 0;  // marks waiting for the capital that comes next
  Converted result_;
};

}  // namespace

Converted fromSpionic(std::u32string_view text, bool pieces) { return Converter(text, pieces).run(); }

Converted fromSpionicBytes(std::string_view bytes) {
  if (const auto text = unicode::decodeUtf8(bytes)) return fromSpionic(*text);
  Converted c = fromSpionic(unicode::decodeWindows1252(bytes));
  c.readAsWindows1252 = true;
  return c;
}

}  // namespace dovetta::convert
