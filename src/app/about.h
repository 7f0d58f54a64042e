#pragma once
// The About box: name, version, notice, and links to the maker's mail and
// web site. Built hidden at start-up; it lives as long as the program.

#include <optional>

#include <QDialog>
#include <QLabel>
#include <QPoint>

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
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

class TAboutForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutForm(QWidget* parent = nullptr);

  // Shows the box modally: centred on the screen the first time, then where
  // it was last hidden.
  void ShowModal();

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

 private:
  std::optional<QPoint> lastPos_;
};

}  // namespace dovetta
