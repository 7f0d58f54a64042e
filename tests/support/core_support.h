// SPDX-License-Identifier: MIT
#pragma once
// Shared by the tests: pictures drawn for a layer, points named by the
// element table, and what changed between two pictures.

#include <string>
#include <string_view>
#include <vector>

#include "picture/descriptions.h"
#include "picture/layers.h"
#include "picture/picture.h"

namespace dovetta::test {

// A picture as window creation leaves it (tags and fixed descriptions),
// drawn for the given layer.
inline Picture pictureIn(bool upper, bool shifted) {
  Picture p;
  AssignGlyphTags(p);
  AssignFixedHints(p);
  SetLetterCase(p, upper);
  SetSymbolLayer(p, shifted);
  p.clearDirty();
  return p;
}

// The centre of a named element, in client coordinates.
consteval Point centreOf(std::string_view name) {
  const Rect& b = kElementTable[at(name)].bounds;
  return {b.left + b.width / 2, b.top + b.height / 2};
}

inline constexpr Point kOnQ = centreOf("LabelQ");
inline constexpr Point kOnA = centreOf("LabelA");
inline constexpr Point kOn1 = centreOf("Label1");
inline constexpr Point kOnHyph = centreOf("LabelHyph");
inline constexpr Point kOnCaps = centreOf("LabelCaps");
inline constexpr Point kOnLeftShift = centreOf("LabelLeftShift");
inline constexpr Point kOnRightShift = centreOf("LabelRightShift");
inline constexpr Point kOnStatusBar = centreOf("StatusBar1");
inline constexpr Point kInAGap{54, 30};  // between Q and W: the bare window

// The name of what a hit test or a route found.
inline std::string nameOf(ElementId id) {
  if (id == kWindow) return "Form1";
  if (id == kNowhere) return "nowhere";
  return std::string(kElementTable[static_cast<std::size_t>(id)].name);
}

// Whether anything drawn of an element differs between two pictures.
inline bool drawnDiffers(const Element& a, const Element& b) {
  return a.caption != b.caption || a.colour != b.colour || a.fontColour != b.fontColour ||
         a.visible != b.visible;
}

inline std::vector<std::size_t> changedElements(const Picture& a, const Picture& b) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < a.count(); ++i)
    if (drawnDiffers(a[i], b[i])) out.push_back(i);
  return out;
}

}  // namespace dovetta::test
