// SPDX-License-Identifier: MIT
#include "font/font_map.h"

#include <array>

namespace dovetta::font {
namespace {

// The row order is the output order of combiningMarks, whatever the bit values; a mark without a
// row here would be dropped from its result.
constexpr MarkOrder kMarkOrder[] = {
    {kMacron, U'\u0304'},     {kDieresis, U'\u0308'}, {kSmooth, U'\u0313'}, {kRough, U'\u0314'},
    {kAcute, U'\u0301'},      {kGrave, U'\u0300'},    {kCircumflex, U'\u0342'},
    {kOverline, U'\u0305'},   {kDotBelow, U'\u0323'}, {kIotaSubscript, U'\u0345'},
};

// Indexed by code for a lookup in constant time.
constexpr std::array<const FontCode*, 128> kByCode = [] {
  // Value-initialised, so codes without a row stay nullptr, which fontCode passes on.
  std::array<const FontCode*, 128> by{};
  for (const FontCode& c : kFontCodes) by[static_cast<unsigned char>(c.code)] = &c;
  return by;
}();

constexpr bool pairsGiveTheSameMarks() {
  for (const auto& [narrow, wide] : kNarrowWidePairs) {
    const FontCode &n = fontCodeRow(narrow), &w = fontCodeRow(wide);
    if (n.kind != Kind::mark || w.kind != Kind::mark) return false;
    if (n.width != Width::narrow || w.width != Width::wide) return false;
    if (n.marks != w.marks || n.unicode != w.unicode || n.name != w.name || n.drawn != w.drawn) return false;
  }
  // The loop above sees only listed pairs; this one catches a key with a width that is in no pair
  // or in two.
  for (const FontCode& f : kFontCodes) {
    if (f.width == Width::none) continue;
    int pairs = 0;
    for (const auto& pair : kNarrowWidePairs) pairs += (pair[0] == f.code) + (pair[1] == f.code);
    if (pairs != 1) return false;
  }
  return true;
}
static_assert(pairsGiveTheSameMarks(), "the two keys of a narrow/wide pair disagree");

}  // namespace

std::span<const FontCode> fontCodes() { return kFontCodes; }

// The bound is tested before indexing: U+03B1 is 945, so it gives nullptr.
const FontCode* fontCode(char32_t c) { return c < 128 ? kByCode[c] : nullptr; }

std::span<const MarkOrder> markOrder() { return kMarkOrder; }

// For kSmooth | kAcute, 1 + 4 = 5, this gives U+0313 then U+0301; an empty set gives an empty
// string.
std::u32string combiningMarks(std::uint16_t set) {
  std::u32string out;
  for (const MarkOrder& m : markOrder())
    if (set & m.mark) out.push_back(m.combining);
  return out;
}

}  // namespace dovetta::font
