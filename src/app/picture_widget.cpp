#include "app/picture_widget.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>

#include "app/picture_accessible.h"

namespace dovetta {

PictureWidget::PictureWidget(Picture& picture, QWidget* parent)
    : QWidget(parent), picture_(picture) {
  setObjectName(QStringLiteral("Picture"));
  setFixedSize(kPictureArea.width, kPictureArea.height);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);  // the painter fills every pixel it is given
  installPictureAccessibility();
}

void PictureWidget::notifyDescriptions() {
  if (!QAccessible::isActive()) return;  // nobody is listening
  const std::vector<int> changed = changedDescriptions(told_, picture_);
  if (changed.empty()) return;
  QAccessibleInterface* self = QAccessible::queryAccessibleInterface(this);
  for (int key : changed) {
    QAccessibleEvent event(self->child(key), QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
  }
}

QSize PictureWidget::sizeHint() const { return {kPictureArea.width, kPictureArea.height}; }

void PictureWidget::repaintMarked() {
  if (picture_.dirty().empty()) return;
  const QRegion region = painter_.markedRegion(picture_);
  picture_.clearDirty();
  update(region);
}

void PictureWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter_.paint(painter, picture_, event->region(), palette());
}

}  // namespace dovetta
