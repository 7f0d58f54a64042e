#pragma once
// The 303x146 picture area of the main window. It draws what the picture
// holds and nothing else; its pointer events are handled by the window.

#include <string_view>
#include <vector>

#include <QWidget>

#include "render/painter.h"
#include "picture/picture.h"

namespace dovetta {

class PictureWidget : public QWidget {
  Q_OBJECT
 public:
  PictureWidget(Picture& picture, QWidget* parent);

  QSize sizeHint() const override;
  const Picture& picture() const { return picture_; }

  // Tells assistive technology which keys' descriptions the last event changed.
  void notifyDescriptions();

  // Repaints the boxes that the picture has marked since the last call.
  void repaintMarked();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Picture& picture_;
  PicturePainter painter_;
  std::vector<std::string_view> told_;  // the descriptions last told, by key
};

}  // namespace dovetta
