// SPDX-License-Identifier: MIT
#include "convert/greek_measure.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "font/font_map.h"

namespace dovetta::convert {
namespace {

// What each ASCII byte is on the font's keys, for the measure.
enum Class : std::uint8_t {
  kOther = 0,
  kLetter = 1 << 0,
  kVowel = 1 << 1,       // a small vowel, which carries breathings and accents
  kCapital = 1 << 2,     // a capital that takes marks typed before it: the vowels and rho
  kEnds = 1 << 3,        // a letter a Greek word may end in
  kMark = 1 << 4,
  kBreathing = 1 << 5,   // a mark key with a breathing or a dieresis in it
  kEditorial = 1 << 6,   // the dot below or the overline, which any letter may carry
};

constexpr std::array<std::uint8_t, 128> kClasses = [] {
  std::array<std::uint8_t, 128> t{};
  for (const font::FontCode& f : font::kFontCodes) {
    const auto c = static_cast<unsigned char>(f.code);
    if (f.kind == font::Kind::letter) t[c] |= kLetter;
    if (f.kind != font::Kind::mark) continue;
    t[c] |= kMark;
    if (f.marks & (font::kSmooth | font::kRough | font::kDieresis)) t[c] |= kBreathing;
    if (f.marks == font::kDotBelow || f.marks == font::kOverline) t[c] |= kEditorial;
  }
  for (const char c : std::string_view("aehiouw")) t[static_cast<unsigned char>(c)] |= kVowel;
  for (const char c : std::string_view("AEHIOUWR")) t[static_cast<unsigned char>(c)] |= kCapital;
  // Vowels, nu, rho, final sigma, xi, psi, and kappa (e)k, ou)k); the
  // plain sigma too, which some typed for the final one.
  for (const char c : std::string_view("aehiouwnrjcyksAEHIOUWNRSCYK")) t[static_cast<unsigned char>(c)] |= kEnds;
  return t;
}();

std::uint8_t classOf(unsigned char c) { return c < 0x80 ? kClasses[c] : std::uint8_t{kOther}; }
bool inWord(unsigned char c) { return c >= 0x80 || (classOf(c) & (kLetter | kMark)); }
bool isSmall(unsigned char c) { return c >= 'a' && c <= 'z'; }

// The text as bytes: a UTF-16 text by its code units, those beyond ASCII
// as one byte that is, as any such byte, no key of the font.
std::string narrowed(std::string_view bytes) {
  const bool little = bytes.starts_with("\xFF\xFE"), big = bytes.starts_with("\xFE\xFF");
  std::string out;
  if (!little && !big) return out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto low = static_cast<unsigned char>(bytes[little ? i : i + 1]);
    const auto high = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
    out.push_back(high == 0 && low < 0x80 ? static_cast<char>(low) : '\x80');
  }
  return out;
}

struct Word {
  bool marked = false;
  bool unlike = false;
};

// One run of word bytes; `next` is the byte after it, or 0 at the end.
Word judge(std::string_view w, unsigned char next) {
  Word r;
  std::size_t first = 0;
  while (first < w.size() && !(classOf(static_cast<unsigned char>(w[first])) & kLetter)) ++first;
  if (std::any_of(w.begin(), w.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    r.unlike = true;
    return r;
  }
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(w[i]); };
  // Marks before the first letter go to a capital; before a small letter
  // they stand on nothing.
  if (first > 0) {
    if (classOf(at(first)) & kCapital) r.marked = true;
    else if (isSmall(at(first))) r.unlike = true;
  }
  bool allVowels = true;
  for (std::size_t i = first; i < w.size(); ++i)
    if ((classOf(at(i)) & kLetter) && !(classOf(at(i)) & kVowel)) allVowels = false;

  std::size_t lastLetter = first;
  for (std::size_t i = first; i < w.size();) {
    if (!(classOf(at(i)) & kMark)) {
      lastLetter = i++;
      continue;
    }
    // A run of marks after the letter at lastLetter.
    std::size_t end = i;
    std::uint8_t kinds = 0;
    bool editorial = true;
    for (; end < w.size() && (classOf(at(end)) & kMark); ++end) {
      kinds |= classOf(at(end));
      editorial = editorial && (classOf(at(end)) & kEditorial);
    }
    const unsigned char letter = at(lastLetter);
    if (editorial) {
      // the dot below and the overline: no evidence either way
    } else if (classOf(letter) & kVowel) {
      if (end < w.size() || !(kinds & kBreathing) || allVowels) r.marked = true;
    } else if (letter == 'r' && (kinds & kBreathing) && (lastLetter == first || at(lastLetter - 1) == 'r')) {
      r.marked = true;  // the breathing of a rho
    } else if (isSmall(letter)) {
      r.unlike = true;
    }
    i = end;
  }
  if (!(classOf(at(lastLetter)) & kEnds) && next != '\'') r.unlike = true;
  return r;
}

}  // namespace

bool GreekMeasure::readsAsGreek() const {
  return marked > 0 && 2 * marked >= words && 4 * unlike <= words;
}

GreekMeasure measureGreek(std::string_view bytes) {
  bytes = bytes.substr(0, kGreekMeasureBytes);
  const std::string wide = narrowed(bytes);
  std::string_view text = wide.empty() ? bytes : std::string_view(wide);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  GreekMeasure m;
  for (std::size_t i = 0; i < text.size();) {
    if (!inWord(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    bool letter = false;
    for (; end < text.size() && inWord(static_cast<unsigned char>(text[end])); ++end)
      letter = letter || (classOf(static_cast<unsigned char>(text[end])) & kLetter);
    if (letter) {
      const Word w = judge(text.substr(i, end - i), end < text.size() ? static_cast<unsigned char>(text[end]) : 0);
      ++m.words;
      m.marked += w.marked;
      m.unlike += w.unlike;
    }
    i = end;
  }
  return m;
}

}  // namespace dovetta::convert
