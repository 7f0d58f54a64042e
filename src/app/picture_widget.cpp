#include "app/picture_widget.h"

#include <QPaintEvent>
#include <QPainter>

namespace dovetta {

PictureWidget::PictureWidget(const Picture& picture, QWidget* parent)
    : QWidget(parent), picture_(picture) {
  setObjectName(QStringLiteral("Picture"));
  setFixedSize(kPictureArea.width, kPictureArea.height);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);  // the painter fills every pixel it is given
}

QSize PictureWidget::sizeHint() const { return {kPictureArea.width, kPictureArea.height}; }

void PictureWidget::repaintMarked(Picture& picture) {
  if (picture.dirty().empty()) return;
  QRegion region;
  for (const Rect& r : picture.dirty()) region += QRect(r.left, r.top, r.width, r.height);
  picture.clearDirty();
  update(region);
}

void PictureWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter_.paint(painter, picture_, event->region(), palette());
}

}  // namespace dovetta
