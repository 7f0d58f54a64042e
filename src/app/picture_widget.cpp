// SPDX-License-Identifier: MIT
#include "app/picture_widget.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>

#include "app/picture_accessible.h"

namespace dovetta {

// Shows the keyboard picture at a fixed size and passes its changes on by two routes.
// repaintMarked turns the boxes marked in the picture into a repaint request, which paintEvent
// later serves, and notifyAccessibility sends an event for each changed key text or latch.
PictureWidget::PictureWidget(Keyboard& keyboard, QWidget* parent)
    : QWidget(parent), keyboard_(keyboard) {
  setObjectName(QStringLiteral("Picture"));
  setFixedSize(kPictureArea.width, kPictureArea.height);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);  // the painter fills every pixel it is given
  installPictureAccessibility();
}

bool PictureWidget::latched(Group group) const {
  return (group == Group::shift && keyboard_.modifiers.FShiftOn) ||
         (group == Group::caps && keyboard_.modifiers.FCapsOn);
}

void PictureWidget::notifyAccessibility() {
  // news_ is left untouched meanwhile, so the next active call compares with what was last told,
  // however long ago that was.
  if (!QAccessible::isActive()) return;  // nobody is listening
  const AccessibilityNews::News news =
      news_.since(picture(), keyboard_.modifiers.FShiftOn, keyboard_.modifiers.FCapsOn);
  if (news.empty()) return;
  QAccessibleInterface* self = QAccessible::queryAccessibleInterface(this);
  // A reader that shows a key by its name as well reads both again.
  for (int key : news.texts) {
    for (QAccessible::Event type : {QAccessible::NameChanged, QAccessible::DescriptionChanged}) {
      QAccessibleEvent event(self->child(key), type);
      QAccessible::updateAccessibility(&event);
    }
  }
  for (int key : news.latches) {
    QAccessible::State state;
    // In a state change event a set flag means that this state changed, not that it is now on; the
    // reader asks the key for the present value. So it is true for unlatching too.
    state.checked = true;
    QAccessibleStateChangeEvent event(self->child(key), state);
    QAccessible::updateAccessibility(&event);
  }
}

QSize PictureWidget::sizeHint() const { return {kPictureArea.width, kPictureArea.height}; }

void PictureWidget::repaintMarked() {
  if (keyboard_.picture.dirty().empty()) return;
  const QRegion region = painter_.markedRegion(keyboard_.picture);
  // The marks are cleared only once the region has been taken from them. update() merely schedules
  // the painting, so marks made from here on wait for the next call.
  keyboard_.picture.clearDirty();
  update(region);
}

void PictureWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter_.paint(painter, keyboard_.picture, event->region(), palette());
}

}  // namespace dovetta
