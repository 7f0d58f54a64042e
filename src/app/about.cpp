#include "app/about.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include "app/about_settings.h"
#include "app/hand_off.h"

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

void LinkLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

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
  QFont boxFont(QStringLiteral("MS Sans Serif"));
  boxFont.setPixelSize(11);
  setFont(boxFont);

  const QFont title = arial(24, true), small = arial(11), smallLink = arial(11, false, true),
              link = arial(13, false, true);
  Label1 = label<QLabel>(this, "Label1", QStringLiteral("Dovetta"), {9, 8}, &title);
  Label2 = label<QLabel>(this, "Label2", QString::fromUtf8(about::kNotice), {37, 56}, &small);
  Label3 = label<LinkLabel>(this, "Label3", QString::fromUtf8(about::kShownMail), {48, 72}, &smallLink);
  Label4 = label<LinkLabel>(this, "Label4", QString::fromUtf8(about::kWebAddress), {97, 16}, &link);
  Label5 = label<QLabel>(this, "Label5", QString(), {19, 88}, &small);
  Label6 = label<QLabel>(this, "Label6", QString::fromUtf8(about::kVersion), {21, 37}, nullptr);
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
  // The first showing leaves the place to QDialog, which centres a box
  // without a parent on the screen, allowing for the window frame.
  if (lastPos_) move(*lastPos_);
  Button1->setFocus();
  exec();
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
  lastPos_ = pos();
  QDialog::hideEvent(event);
}

}  // namespace dovetta
