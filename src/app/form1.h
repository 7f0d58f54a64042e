// SPDX-License-Identifier: MIT
#pragma once
// The main window: the keyboard picture over a one-line status bar. It turns
// Qt's pointer events into the core's events and shows what the core decides.

#include <optional>

#include <QPoint>
#include <QWidget>

#include "app/map_expose.h"
#include "app/placement.h"
#include "keyboard/keyboard.h"

class QMenu;
class QStatusBar;

namespace dovetta {

class PictureWidget;
class TAboutForm;

// QStatusBar draws a message from 6 pixels inside its left edge to 12
// inside its right one, and clips it there.
constexpr int statusMessageWidth(int barWidth) { return barWidth - 6 - 12; }

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  Keyboard& keyboard() { return keyboard_; }
  PictureWidget* pictureWidget() const { return picture_; }
  QStatusBar* statusBar() const { return StatusBar1; }
  QMenu* popupMenu() { return menu(); }
  QString statusText() const;

  // The About box is built after the main window; the menu shows it.
  void setAboutForm(TAboutForm* about) { AboutForm = about; }

  void Minimize1Click();
  void Contactauthor1Click();
  void AboutDovetta1Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Documents dropped on the chart go to the converter window.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void FormCreate();
  void FormClose();
  void mendOffScreen();
  void pointerEvent(QWidget* source, QMouseEvent* event);
  void refreshStatus();
  void describePointer();
  void describeAt(QPoint client);
  void fitStatusFont();
  void finishStarting();
  void openContextMenu(QPoint globalPos);
  QMenu* menu();

  Keyboard keyboard_;
  PictureWidget* picture_ = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  TAboutForm* AboutForm = nullptr;
  std::optional<Point> pointer_;  // in client coordinates; none while outside
  QPoint normalPos_;              // the frame's position before any minimising
  KeptPosition kept_;
  MapExposeFilter mapExposes_;  // no second flush of the whole window as it maps
  std::optional<QMargins> mendedWith_;  // the frame margins of the last off-screen test
  bool frameSeen_ = false;              // whether the window system has told its frame
  bool firstPaintSeen_ = false;
  bool started_ = false;  // whether what waits for the first paint has been done
};

}  // namespace dovetta
