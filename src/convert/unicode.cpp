// SPDX-License-Identifier: MIT
#include "convert/unicode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace dovetta::unicode {
namespace {

struct Composition {
  char32_t first, second, composite;
};
struct Singleton {
  char32_t from, to;
};
#include "convert/greek_composition.inc"

// Every mark the font gives is in this block; outside it the converter
// only passes characters through, uncomposed.
int combiningClass(char32_t c) { return c >= 0x300 && c < 0x370 ? kCombiningClasses[c - 0x300] : 0; }

std::optional<char32_t> composed(char32_t first, char32_t second) {
  const auto less = [](const Composition& c, std::pair<char32_t, char32_t> key) {
    return std::pair(c.first, c.second) < key;
  };
  const auto it = std::lower_bound(std::begin(kCompositions), std::end(kCompositions),
                                   std::pair(first, second), less);
  if (it != std::end(kCompositions) && it->first == first && it->second == second) return it->composite;
  return std::nullopt;
}

// Bytes 0x80 to 0x9F; the others are Latin-1.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

namespace {

// The UTF-8 sequence that starts at a byte of 0x80 or more: its length
// where it is valid and whole; 0 where it is invalid (overlong forms,
// surrogates, values past U+10FFFF); -1 where the bytes run out before it
// ends, valid so far.
std::ptrdiff_t sequenceAt(const unsigned char* p, std::size_t available) {
  const unsigned char b = p[0];
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (k >= available) return -1;
    const unsigned char c = p[k];
    if (k == 1 ? c < low || c > high : (c & 0xC0) != 0x80) return 0;
  }
  return static_cast<std::ptrdiff_t>(length);
}

}  // namespace

std::size_t utf8SequenceLength(const char* at, const char* end) {
  const std::ptrdiff_t n = sequenceAt(reinterpret_cast<const unsigned char*>(at), static_cast<std::size_t>(end - at));
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t validUtf8Prefix(const char* data, std::size_t n, bool& ok) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  std::size_t i = 0;
  ok = true;
  while (i < n) {
    // Eight ASCII bytes at a time, the common case by far.
    std::uint64_t word;
    if (i + 8 <= n && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080ULL) == 0)) {
      i += 8;
      continue;
    }
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const std::ptrdiff_t length = sequenceAt(p + i, n - i);
    if (length < 0) return i;  // unfinished: wait for more
    if (length == 0) {
      ok = false;
      return i;
    }
    i += static_cast<std::size_t>(length);
  }
  return i;
}

std::optional<std::u32string> decodeUtf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  const char* const end = bytes.data() + bytes.size();
  for (const char* p = bytes.data(); p < end;) {
    const auto b0 = static_cast<unsigned char>(*p);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++p;
      continue;
    }
    const std::size_t length = utf8SequenceLength(p, end);
    if (length == 0) return std::nullopt;
    char32_t c = b0 & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(p[k]) & 0x3F);
    out.push_back(c);
    p += length;
  }
  return out;
}

std::u32string decodeWindows1252(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    out.push_back(b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b);
  }
  return out;
}

std::string windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    appendUtf8(out, b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b);
  }
  return out;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char32_t c : text) appendUtf8(out, c);
  return out;
}

void appendComposedGreek(std::string& out, char32_t letter, std::u32string_view marks) {
  // Canonical order: by combining class, keeping the order within a class.
  // A letter carries a handful of marks at most; more pass through as they are.
  constexpr std::size_t kMost = 16;
  std::array<char32_t, kMost> ordered{};
  const std::size_t n = std::min(marks.size(), kMost);
  std::copy_n(marks.begin(), n, ordered.begin());
  // An insertion sort: stable, and no allocation for so few.
  for (std::size_t i = 1; i < n; ++i)
    for (std::size_t j = i; j > 0 && combiningClass(ordered[j - 1]) > combiningClass(ordered[j]); --j)
      std::swap(ordered[j - 1], ordered[j]);
  // Each mark joins the letter unless a mark left standing before it has a
  // class as high as its own, which blocks it.
  std::array<char32_t, kMost> left{};
  std::size_t leftCount = 0;
  int highestLeft = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t m = ordered[i];
    const int ccc = combiningClass(m);
    const auto c = leftCount == 0 || highestLeft < ccc ? composed(letter, m) : std::nullopt;
    if (c) {
      letter = *c;
    } else {
      left[leftCount++] = m;
      highestLeft = std::max(highestLeft, ccc);
    }
  }
  appendUtf8(out, letter);
  for (std::size_t i = 0; i < leftCount; ++i) appendUtf8(out, left[i]);
  for (std::size_t i = n; i < marks.size(); ++i) appendUtf8(out, marks[i]);
}

std::u32string decomposedGreek(char32_t c) {
  for (const Singleton& s : kSingletons)
    if (s.from == c) return decomposedGreek(s.to);
  for (const Composition& k : kCompositions)
    if (k.composite == c) return decomposedGreek(k.first) + k.second;
  return std::u32string(1, c);
}

char32_t composedForm(char32_t c) {
  for (const Singleton& s : kSingletons)
    if (s.from == c) return s.to;
  return c;
}

}  // namespace dovetta::unicode
