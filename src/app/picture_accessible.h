// SPDX-License-Identifier: MIT
#pragma once
// Assistive technology sees the picture widget as a group of keys, each with
// its name and, as its description, what the status bar says over it in the
// layer shown now.

#include <string_view>
#include <vector>

#include <QAccessible>
#include <QAccessibleWidget>

#include "picture/picture.h"

namespace dovetta {

class PictureWidget;

// The picture's keys in reading order, row by row from the left.
struct AccessibleKey {
  std::size_t cap;   // index of the key cap in the element table
  const char* name;  // e.g. "Q key", "Left Shift key"
};
const std::vector<AccessibleKey>& accessibleKeys();

class PictureAccessible : public QAccessibleWidget {
 public:
  explicit PictureAccessible(PictureWidget* widget);
  ~PictureAccessible() override;

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;

  const Picture& picture() const;

 private:
  mutable std::vector<QAccessible::Id> children_;  // registered lazily
};

// Keeps what assistive technology was last told of each key, and says what
// has changed since: the keys (indexes into accessibleKeys()) whose texts
// changed, and the modifier keys whose latch went on or off. The first look
// only takes note.
class AccessibilityNews {
 public:
  struct News {
    std::vector<int> texts;
    std::vector<int> latches;
    bool empty() const { return texts.empty() && latches.empty(); }
  };
  News since(const Picture& picture, bool shiftOn, bool capsOn);

 private:
  std::vector<std::string_view> told_;  // by key
  bool shiftOn_ = false, capsOn_ = false;
};

// Installs the factory that gives PictureWidget its interface.
void installPictureAccessibility();

// The description exposed for a key: the status text over it, without the
// leading blank.
QString accessibleDescription(const Picture& picture, std::size_t cap);

}  // namespace dovetta
