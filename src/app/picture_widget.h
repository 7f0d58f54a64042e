// SPDX-License-Identifier: MIT
#pragma once
// The 303x146 picture area of the main window. It draws what the picture
// holds and nothing else; its pointer events are handled by the window.

#include <QWidget>

#include "app/picture_accessible.h"
#include "keyboard/keyboard.h"
#include "render/painter.h"

namespace dovetta {

class PictureWidget : public QWidget {
  Q_OBJECT
 public:
  PictureWidget(Keyboard& keyboard, QWidget* parent);

  QSize sizeHint() const override;
  const Picture& picture() const { return keyboard_.picture; }
  // Whether the latch of a modifier key's group is on; a preview is no latch.
  bool latched(Group group) const;

  // Tells assistive technology which keys' texts and which latches the last
  // event changed.
  void notifyAccessibility();

  // Repaints the boxes that the picture has marked since the last call.
  void repaintMarked();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Keyboard& keyboard_;
  PicturePainter painter_;
  AccessibilityNews news_;
};

}  // namespace dovetta
