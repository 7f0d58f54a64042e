// SPDX-License-Identifier: MIT
#include "picture/picture.h"

#include <utility>

namespace dovetta {

// Fills the elements from kElementTable, answers lookups and hit tests from them, and records in
// dirty_ the box of an element whose drawn value really changes. The constructor writes the
// elements directly, so a new picture starts with nothing marked.
Picture::Picture() {
  for (std::size_t i = 0; i < kElementTable.size(); ++i) {
    const ElementRow& s = kElementTable[i];
    elements_[i] = Element{&s, std::string(s.caption), s.colour, s.fontColour, true, 0, s.hint};
  }
  dirty_.reserve(64);
}

const Element* Picture::find(std::string_view name) const {
  const std::size_t i = indexOf(name);
  return i == kNoIndex ? nullptr : &elements_[i];
}

ElementId Picture::hitTest(Point p) const {
  if (!kClientArea.contains(p.x, p.y)) return kNowhere;
  // Client points outside the picture area all count as the status bar, without a test of its own
  // box.
  if (!kPictureArea.contains(p.x, p.y)) return static_cast<ElementId>(kStatusBar1);
  // Back to front: the last created element that is visible and holds the point.
  for (std::size_t i = kPictureElementCount; i-- > 0;) {
    const Element& e = elements_[i];
    if (e.visible && e.bounds().contains(p.x, p.y)) return static_cast<ElementId>(i);
  }
  return kWindow;
}

void Picture::setCaption(std::size_t i, std::string_view caption) {
  if (elements_[i].caption == caption) return;
  elements_[i].caption = caption;
  mark(i);
}

void Picture::setColour(std::size_t i, Colour c) {
  // The exchange stores first and returns the old value: clRed over clRed marks nothing, clYellow
  // over clRed marks once.
  if (std::exchange(elements_[i].colour, c) != c) mark(i);
}

void Picture::setFontColour(std::size_t i, Colour c) {
  if (std::exchange(elements_[i].fontColour, c) != c) mark(i);
}

void Picture::setVisible(std::size_t i, bool visible) {
  if (std::exchange(elements_[i].visible, visible) != visible) mark(i);
}

}  // namespace dovetta
