// SPDX-License-Identifier: MIT
#pragma once
// The record of one picture element: the fixed part that the element table
// gives, and the properties that the layer operations and modifier keys change.

#include <cstdint>
#include <string>
#include <string_view>

namespace dovetta {

// Named colours. They stay symbolic here; the painter turns them into RGB,
// taking clBtnFace and clWindowText from the desktop palette.
enum class Colour : std::uint8_t {
  clSilver,
  clYellow,
  clRed,
  clGray,
  clWhite,
  clBlack,
  clBlue,
  clBtnFace,
  clWindowText,
};
using enum Colour;

enum class Kind : std::uint8_t { cap, label, statusBar };

// Which pointer handlers an element's events go to.
enum class Group : std::uint8_t { window, shift, caps };

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  constexpr int right() const { return left + width; }    // first column outside
  constexpr int bottom() const { return top + height; }   // first row outside
  // The left and top edges belong to the box, the right and bottom ones do not.
  constexpr bool contains(int x, int y) const {
    return left <= x && x < right() && top <= y && y < bottom();
  }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(const Point&, const Point&) = default;
};

// One row of the element table.
struct ElementRow {
  std::string_view name;
  Kind kind = Kind::cap;
  Rect bounds;
  Colour colour = clSilver;      // Brush.Color of a cap, Color of a label
  bool transparent = false;      // labels only
  std::string_view caption;      // labels only, 8-bit characters
  std::string_view fontName;     // labels only
  int fontHeight = 0;            // negative: character height in pixels
  Colour fontColour = clWindowText;
  Group group = Group::window;
  std::string_view hint;         // the designed description
};

// An element as it stands now. Tag and Hint change nothing on screen; the
// other mutable fields are drawn, and Picture marks the box when they change.
struct Element {
  const ElementRow* row = nullptr;
  std::string caption;
  Colour colour = clSilver;
  Colour fontColour = clWindowText;
  bool visible = true;
  std::int32_t tag = 0;
  std::string_view hint;  // only ever one of the program's constant texts

  std::string_view name() const { return row->name; }
  Kind kind() const { return row->kind; }
  const Rect& bounds() const { return row->bounds; }
  bool isLabel() const { return row->kind == Kind::label; }
};

}  // namespace dovetta
