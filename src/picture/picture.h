// SPDX-License-Identifier: MIT
#pragma once
// The main window's elements as they stand, with lookup by name, the hit
// test, and the record of which boxes need drawing again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "picture/element.h"
#include "picture/element_table.h"

namespace dovetta {

// What lies under a point of the client area: an index into the element
// table (StatusBar1 included), the bare window, or nothing at all.
using ElementId = int;
inline constexpr ElementId kWindow = -1;   // Form1 itself
inline constexpr ElementId kNowhere = -2;  // outside the client area

class Picture {
 public:
  Picture();

  // Elements by index in creation order: 0 ShapeTilde ... 126 Label56, then
  // 127 StatusBar1.
  std::size_t count() const { return elements_.size(); }
  const Element& operator[](std::size_t i) const { return elements_[i]; }

  // First element in creation order whose name matches, ignoring case;
  // nullptr when none does.
  const Element* find(std::string_view name) const;

  ElementId hitTest(Point p) const;

  // Writes of drawn properties mark the element's box when the value changes.
  void setCaption(std::size_t i, std::string_view caption);
  void setColour(std::size_t i, Colour c);  // Brush.Color of a cap, Color of a label
  void setFontColour(std::size_t i, Colour c);
  void setVisible(std::size_t i, bool visible);
  // Tag and Hint are not drawn and mark nothing.
  void setTag(std::size_t i, std::int32_t tag) { elements_[i].tag = tag; }
  void setHint(std::size_t i, std::string_view hint) { elements_[i].hint = hint; }

  // The boxes marked since the last clearDirty(), in the order marked.
  const std::vector<Rect>& dirty() const { return dirty_; }
  void clearDirty() { dirty_.clear(); }

 private:
  void mark(std::size_t i) { dirty_.push_back(elements_[i].bounds()); }

  std::array<Element, kElementTable.size()> elements_;
  std::vector<Rect> dirty_;
};

}  // namespace dovetta
