// SPDX-License-Identifier: MIT
#pragma once
// Key descriptions: the texts that the status bar shows for the element
// under the pointer, and the rule by which it picks one.

#include <string_view>

#include "picture/picture.h"

namespace dovetta {

// The descriptions that stay fixed once the window is created.
void AssignFixedHints(Picture& picture);

// The J key gives qoppa in capitals only.
void SetJKeyHint(Picture& picture, bool Upper);

// The 36 descriptions that follow the symbol layer.
void SetSymbolHints(Picture& picture, bool Shifted);

// The text after the first "|", further "|" kept; the whole text when it has none.
constexpr std::string_view longPart(std::string_view hint) {
  const auto bar = hint.find('|');
  return bar == std::string_view::npos ? hint : hint.substr(bar + 1);
}

// The longest text the status bar can show, for sizing its font.
std::string_view longestStatusText();

// The status bar's text for an element found by Picture::hitTest. An element
// without a description falls back to the window's, which is empty, and so
// does nowhere at all.
std::string_view statusText(const Picture& picture, ElementId under);

}  // namespace dovetta
