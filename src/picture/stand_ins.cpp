// SPDX-License-Identifier: MIT
#include "picture/stand_ins.h"

#include <initializer_list>

namespace dovetta {
namespace {

// The spacing form of the first of these marks that the set holds.
std::string_view firstSpacingForm(std::uint16_t marks, std::initializer_list<font::Mark> of) {
  // The list's order decides, not the order of the bits: with several of these marks set, the
  // earliest listed wins.
  for (font::Mark m : of)
    if (marks & m) return font::spacingForm(m);
  return {};
}

std::string_view breathingOf(std::uint16_t marks) { return firstSpacingForm(marks, {font::kSmooth, font::kRough}); }

std::string_view accentOf(std::uint16_t marks) {
  return firstSpacingForm(marks, {font::kAcute, font::kGrave, font::kCircumflex});
}

}  // namespace

std::optional<StandIn> standInFor(char code) {
  const font::FontCode* f = font::fontCode(static_cast<unsigned char>(code));
  if (!f) return std::nullopt;
  if (f->kind == font::Kind::mark) {
    StandIn s{code, f->drawn, true, f->place};
    s.marks = f->marks;
    s.breathing = breathingOf(f->marks);
    // An accent without a breathing leaves this field empty; the painter then draws the mark from
    // its whole text instead of from parts.
    if (!s.breathing.empty()) s.accent = accentOf(f->marks);
    return s;
  }
  StandIn s{code, f->unicode, false};
  // The painter draws a heavy sign as a thickened outline with the cap's inside to use, other
  // letters as plain text.
  s.heavy = f->kind == font::Kind::punctuation || code == '`';
  return s;
}

}  // namespace dovetta
