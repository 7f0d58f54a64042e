// SPDX-License-Identifier: MIT
#pragma once
// The About box: name, version, notice, and links to the maker's mail and
// web site. Made hidden at start-up, with its contents built the first
// time it opens; it lives as long as the program.

#include <optional>

#include <QDialog>
#include <QLabel>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QPushButton;

namespace dovetta {

// A label that acts on a click, as a link does.
class LinkLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  // The second press of a double click is no new click: one double click
  // hands off once, as on the platform.
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

// The top-left corner that centres a frame of the client size plus the
// margins on the screen.
QPoint centredFrame(QSize client, QMargins frame, QRect screen);

// Shrinks a label's font until its text fits the width: first the letters
// close up, to 94 %, then the size steps down, to no less than 8 pixels.
void fitLabelFont(QLabel* label, int width);

class TAboutForm : public QDialog {
  Q_OBJECT
 public:
  // With the main window as its parent the box is transient for it, so that
  // the two are minimised and restored together.
  explicit TAboutForm(QWidget* parent = nullptr);

  // Builds the labels and the button; once only. The elements below are
  // null until then.
  void build();
  bool built() const { return Button1 != nullptr; }

  // Shows the box modally: centred on the screen that shows the main window
  // the first time, then where it was last hidden.
  void ShowModal();

  // Brings a shown box back on top, out of any minimising.
  void bringBack();

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  LinkLabel* Label3 = nullptr;
  LinkLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QPushButton* Button1 = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  std::optional<QPoint> lastPos_;
};

}  // namespace dovetta
