// SPDX-License-Identifier: MIT
// Compile-time checks of the element table.
#include "picture/element_table.h"

namespace dovetta {
namespace {

// Stops before the status bar row, so the 62 caps and 65 labels checked below add up to
// kPictureElementCount, 127.
constexpr int count(Kind kind) {
  int n = 0;
  for (std::size_t i = 0; i < kPictureElementCount; ++i) n += kElementTable[i].kind == kind;
  return n;
}

constexpr int countFont(std::string_view font) {
  int n = 0;
  for (const auto& e : kElementTable) n += e.kind == Kind::label && e.fontName == font;
  return n;
}

constexpr int countGroup(Group g) {
  int n = 0;
  for (const auto& e : kElementTable) n += e.group == g;
  return n;
}

// indexOf returns the first match, so a repeated name finds the earlier row and its index differs
// from i. Names that differ only in letter case clash too.
constexpr bool namesUnique() {
  for (std::size_t i = 0; i < kElementTable.size(); ++i)
    if (indexOf(kElementTable[i].name) != i) return false;
  return true;
}

// layers.cpp finds the letter labels by these names, and setCaptions treats a label as a letter
// only while its caption starts with one.
constexpr bool letterLabelsPresent() {
  char name[] = "LabelA";
  for (char c = 'A'; c <= 'Z'; ++c) {
    name[5] = c;
    const std::size_t i = indexOf(std::string_view(name, 6));
    if (i == kNoIndex || kElementTable[i].kind != Kind::label) return false;
    if (kElementTable[i].caption.size() != 1 || kElementTable[i].caption[0] != c - 'A' + 'a')
      return false;
  }
  return true;
}

// Every element lies in x 7-291 and above the status bar; every label has a
// caption and a font.
constexpr bool boundsAndFonts() {
  for (std::size_t i = 0; i < kPictureElementCount; ++i) {
    const auto& e = kElementTable[i];
    // right() and bottom() give the first column and row outside, so a box may end at exactly 292:
    // Shape43 starts at 7 and is 285 wide.
    if (e.bounds.left < 7 || e.bounds.right() > 292 || e.bounds.top < 0 || e.bounds.bottom() > 144)
      return false;
    if (e.kind == Kind::label && (e.caption.empty() || e.fontName.empty() || e.fontHeight >= 0))
      return false;
    if (e.kind == Kind::cap && !e.caption.empty()) return false;
  }
  return true;
}

static_assert(kElementTable.size() == 128);
static_assert(count(Kind::cap) == 62 && count(Kind::label) == 65);
static_assert(kElementTable[kStatusBar1].kind == Kind::statusBar);
static_assert(countFont(table::kSPIonic) == 52 && countFont(table::kMSSansSerif) == 13);
static_assert(countGroup(Group::shift) == 4 && countGroup(Group::caps) == 2);
static_assert(namesUnique());
static_assert(letterLabelsPresent());
static_assert(boundsAndFonts());
// The index is also the painting order, so both ends of the picture rows are pinned; 126 is the
// last before the status bar.
static_assert(kElementTable.front().name == "ShapeTilde" && kElementTable[126].name == "Label56");

}  // namespace
}  // namespace dovetta
