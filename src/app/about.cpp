// SPDX-License-Identifier: MIT
#include "app/about.h"

#include <utility>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include "app/about_settings.h"
#include "app/hand_off.h"
#include "render/text_fit.h"

namespace dovetta {
namespace {

QFont arial(int pixels, bool bold = false, bool underline = false) {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(pixels);
  f.setBold(bold);
  f.setUnderline(underline);
  return f;
}

template <typename L>
L* label(QWidget* parent, const char* name, const QString& text, QPoint at, const QFont* font) {
  auto* l = new L(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  if (font) l->setFont(*font);
  l->setAutoFillBackground(true);  // opaque, in the box's colour
  l->move(at);
  l->adjustSize();  // sized to its text, growing from the top-left corner
  return l;
}

}  // namespace

QPoint centredFrame(QSize client, QMargins frame, QRect screen) {
  const QSize outer = client.grownBy(frame);
  return {screen.x() + (screen.width() - outer.width()) / 2, screen.y() + (screen.height() - outer.height()) / 2};
}

void fitLabelFont(QLabel* label, int width) {
  const QFont font = fittedFont(label->font(), label->text(), width, {.smallestPixels = 8, .tightestSpacing = 94});
  if (font == label->font()) return;
  label->setFont(font);
  label->adjustSize();
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void LinkLabel::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click) emit clicked();
}

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(QStringLiteral("About Dovetta"));
  setFixedSize(222, 145);
}

// The labels' fonts are matched and measured here, which takes a few
// milliseconds and a megabyte: the box is built when it first opens.
void TAboutForm::build() {
  if (Button1) return;
  QFont boxFont(QStringLiteral("MS Sans Serif"));
  boxFont.setPixelSize(11);
  setFont(boxFont);

  const QFont title = arial(24, true), small = arial(11), smallLink = arial(11, false, true),
              link = arial(13, false, true);
  Label1 = label<QLabel>(this, "Label1", QStringLiteral("Dovetta"), {9, 8}, &title);
  Label2 = label<QLabel>(this, "Label2", QString::fromUtf8(about::kNotice), {37, 56}, &small);
  const MakerAddresses& addresses = makerAddresses();
  Label3 = label<LinkLabel>(this, "Label3", addresses.shownMail, {48, 72}, &smallLink);
  Label4 = label<LinkLabel>(this, "Label4", addresses.webAddress, {97, 16}, &link);
  // A build without the maker's addresses shows no empty links.
  Label3->setVisible(!addresses.shownMail.isEmpty());
  Label4->setVisible(!addresses.webAddress.isEmpty());
  Label5 = label<QLabel>(this, "Label5", QString(), {19, 88}, &small);
  Label6 = label<QLabel>(this, "Label6", QString::fromUtf8(about::kVersion), {21, 37}, nullptr);
  // The boxes were laid out for Arial and MS Sans Serif; a wider font that
  // stands in would run a text into its neighbour, as "Dovetta" into the
  // opaque web link beside it.
  const std::pair<QLabel*, int> boxes[] = {{Label1, 77}, {Label2, 148}, {Label3, 125},
                                           {Label4, 115}, {Label5, 183}, {Label6, 53}};
  for (const auto& [l, width] : boxes) fitLabelFont(l, width);
  for (QLabel* l : {static_cast<QLabel*>(Label3), static_cast<QLabel*>(Label4)}) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
    l->setPalette(p);
    l->setCursor(Qt::PointingHandCursor);
  }
  connect(Label3, &LinkLabel::clicked, this, [] { ContactAuthor(); });
  connect(Label4, &LinkLabel::clicked, this, [] { OpenWebSite(); });

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(73, 112, 75, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  Button1->setFocus();
}

void TAboutForm::ShowModal() {
  build();
  if (!lastPos_) {
    // QDialog's own centring adds its guess of the frame to the client area.
    // Centre the frame itself, taking its margins from the main window's,
    // which the same window manager decorates alike.
    QWidget* main = parentWidget();
    const QScreen* screen = main ? main->screen() : this->screen();
    QMargins frame;
    if (main) {
      const QRect outer = main->frameGeometry(), inner = main->geometry();
      frame = {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
               outer.bottom() - inner.bottom()};
    }
    lastPos_ = centredFrame(size(), frame, screen->geometry());
  }
  move(*lastPos_);
  Button1->setFocus();
  exec();
}

void TAboutForm::bringBack() {
  if (!isVisible()) return;
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void TAboutForm::keyPressEvent(QKeyEvent* event) {
  // The box has no cancel button, so Escape does nothing.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TAboutForm::hideEvent(QHideEvent* event) {
  // A minimised box is hidden too, but the next showing is no new one.
  if (!isMinimized()) lastPos_ = pos();
  QDialog::hideEvent(event);
}

// Minimised alone, the box would leave a main window that takes no input
// and shows nothing modal; the two go together.
void TAboutForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
  if (QWidget* main = parentWidget(); main && !main->isMinimized()) main->showMinimized();
}

}  // namespace dovetta
