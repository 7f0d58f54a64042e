// SPDX-License-Identifier: MIT
#include "app/form1.h"

#include "app/app_icon.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHash>
#include <QApplication>
#include <QKeyEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWindow>

#include "app/about.h"
#include "app/hand_off.h"
#include "io/file_name.h"
#include "app/picture_widget.h"
#include "app/placement.h"
#include "app/pointer_event.h"
#include "picture/descriptions.h"
#include "render/text_fit.h"

namespace dovetta {

namespace {

// The status bar draws its panel and, over it, the message in its font. The
// panel owes nothing to the font: while no message shows, a new font changes
// no pixel, where QStatusBar would repaint the bar for it twice, once for the
// change and once more for the layout that the change asks for. The bar holds
// no widgets and keeps a fixed height, so no size of it follows the font.
class StatusBar : public QStatusBar {
 public:
  using QStatusBar::QStatusBar;

 protected:
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::FontChange && currentMessage().isEmpty()) return;
    QStatusBar::changeEvent(event);
  }
};

}  // namespace

TForm1::TForm1(QWidget* parent)
    // A normal window whose title bar offers only a close button: a tool
    // window would have no taskbar button to restore it from.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Dovetta - SPIonic Keyboard Layout"));
  setWindowIcon(applicationIcon(QStringLiteral("com.marnholt.Dovetta")));
  setFixedSize(kClientArea.width, kClientArea.height);

  picture_ = new PictureWidget(keyboard_, this);
  StatusBar1 = new StatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setFixedHeight(kClientArea.height - kPictureArea.height);
  StatusBar1->setMouseTracking(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(picture_);
  layout->addWidget(StatusBar1);

  picture_->installEventFilter(this);
  StatusBar1->installEventFilter(this);
  setAcceptDrops(true);
  mapExposes_.installWhereX11();

  FormCreate();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!io::localFiles(event->mimeData()->urls()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QStringList paths = io::localFiles(event->mimeData()->urls());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  OpenInConverter(paths);
}

// The context menu is made with the rest of what waits for the first
// paint, or when first asked for.
QMenu* TForm1::menu() {
  if (PopupMenu1) return PopupMenu1;
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  auto item = [this](const char* name, const QString& caption, void (TForm1::*onClick)()) {
    QAction* a = PopupMenu1->addAction(caption, this, onClick);
    a->setObjectName(QString::fromLatin1(name));
  };
  auto separator = [this](const char* name) {
    PopupMenu1->addSeparator()->setObjectName(QString::fromLatin1(name));
  };
  item("Minimize1", QStringLiteral("Minimize"), &TForm1::Minimize1Click);
  separator("N1");
  item("Contactauthor1", QStringLiteral("Contact author"), &TForm1::Contactauthor1Click);
  separator("N2");
  if (makerAddresses().contactMail.isEmpty())  // a build with no address to write to
    for (const char* name : {"Contactauthor1", "N2"}) PopupMenu1->findChild<QAction*>(QString::fromLatin1(name))->setVisible(false);
  item("AboutDovetta1", QStringLiteral("About Dovetta"), &TForm1::AboutDovetta1Click);
  // The entries have no descriptions: highlighting one empties the bar.
  connect(PopupMenu1, &QMenu::hovered, StatusBar1, &QStatusBar::clearMessage);
  connect(PopupMenu1, &QMenu::aboutToHide, this, &TForm1::describePointer);
  return PopupMenu1;
}

// The picture widget draws from keyboard_, which as a member goes before
// ~QWidget deletes the children: the widget goes first.
TForm1::~TForm1() {
  delete picture_;
  picture_ = nullptr;
}

void TForm1::FormCreate() {
  const QPoint stored = readStoredPosition();
  const QPoint at = reachablePosition(stored, frameToTest(size(), std::nullopt));
  kept_.read(stored);
  kept_.placed(at);
  move(at);
  normalPos_ = pos();
  keyboard_.initialise();
  keyboard_.picture.clearDirty();  // the first showing paints everything
}

void TForm1::FormClose() {
  storePosition(kept_.toStore(isMinimized() ? normalPos_ : pos(), devicePixelRatioF()));
}

// Once the window is on screen its real frame is known: a stored position
// that leaves none of it on any screen gives the primary screen's corner.
//
// At scales other than 1, Qt 6.4 on X11 places the client area, not the frame,
// at the position asked for before the frame is known, and the window opens
// one title bar lower than restored; each close would store that. Once the
// frame is known, a window that is not where it was put goes back there.
void TForm1::mendOffScreen() {
  const QMargins margins = windowHandle()->frameMargins();
  if (mendedWith_ == margins) return;
  mendedWith_ = margins;
  QPoint at = reachablePosition(pos(), frameToTest(size(), margins));
  const bool frameNowKnown = !margins.isNull() && !frameSeen_;
  if (frameNowKnown) frameSeen_ = true;
  if (at == pos() && frameNowKnown && devicePixelRatioF() != 1 && pos() != kept_.placed()) at = kept_.placed();
  if (at == pos()) return;
  kept_.placed(at);
  move(at);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A failed write is reported once; the window closes all the same.
  FormClose();
  event->accept();
}

void TForm1::moveEvent(QMoveEvent* event) {
  if (isVisible()) mendOffScreen();
  if (!isMinimized()) normalPos_ = pos();
  QWidget::moveEvent(event);
}

// The status-bar font of a Linux desktop is wider than the one the layout
// was drawn for; it shrinks, to no less than 9 pixels, until every
// description fits where the bar draws its message, and the answer is kept
// for the font. Measuring loads the font at each size, so the bar is fitted
// once, before it first shows a message: right after the first paint, or
// before the first input if that comes sooner.
void TForm1::fitStatusFont() {
  static QHash<QString, QFont> fitted;
  const QFont font = StatusBar1->font();
  auto known = fitted.constFind(font.key());
  if (known == fitted.cend())
    known = fitted.insert(font.key(), fittedFont(font, QString::fromLatin1(longestStatusText()),
                                                 statusMessageWidth(kClientArea.width), {.smallestPixels = 9}));
  StatusBar1->setFont(*known);
}

QString TForm1::statusText() const { return StatusBar1->currentMessage(); }

// What the first showing of the keyboard need not wait for is done right
// after its first paint, or before the first input if that comes sooner,
// so that no user can tell: the context menu, the status bar's fitted
// font, and its description of a pointer that is already over the window.
// The About box loads its fonts when it first opens.
void TForm1::finishStarting() {
  if (started_) return;
  started_ = true;
  menu();
  fitStatusFont();
  describePointer();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picture_ && event->type() == QEvent::Paint && !firstPaintSeen_) {
    firstPaintSeen_ = true;
    QMetaObject::invokeMethod(this, &TForm1::finishStarting, Qt::QueuedConnection);
  }
  if (watched == picture_ || watched == StatusBar1) {
    switch (event->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
        pointerEvent(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::pointerEvent(QWidget* source, QMouseEvent* event) {
  finishStarting();
  const std::optional<PointerEvent> converted = toPointerEvent(*event, source->mapTo(this, QPoint(0, 0)));
  if (!converted) return;
  const PointerEvent& e = *converted;
  keyboard_.handle(e);
  pointer_ = kClientArea.contains(e.pos.x, e.pos.y) ? std::optional<Point>(e.pos) : std::nullopt;
  picture_->repaintMarked();
  picture_->notifyAccessibility();
  refreshStatus();

  // The menu opens from the release, after the Shift or Caps key has had it:
  // on X11 a menu opened on the press would swallow the release.
  if (e.type == PointerEvent::Type::release && e.button == MouseButton::right && pointer_)
    openContextMenu(event->globalPosition().toPoint());
}

void TForm1::leaveEvent(QEvent* event) {
  // The menu's grab reaches the window as a leave; the bar keeps its text
  // until an entry is highlighted.
  if (PopupMenu1 && PopupMenu1->isVisible()) return QWidget::leaveEvent(event);
  // Without the left button held, no release of a capture will come here.
  if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) keyboard_.router.endCapture();
  // The bar describes only what is under the pointer; outside it is empty.
  // A preview that is showing stays until the pointer moves inside again.
  pointer_.reset();
  refreshStatus();
  QWidget::leaveEvent(event);
}

void TForm1::enterEvent(QEnterEvent* event) {
  describeAt(event->position().toPoint());
  QWidget::enterEvent(event);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) describePointer();
}

void TForm1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) keyboard_.router.endCapture();
  // The frame can change without a move of the client area; by the first
  // activation the window manager has told it.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && windowHandle()) mendOffScreen();
  QWidget::changeEvent(event);
  // While the About box is modal this window takes no input; whenever it is
  // activated or restored, the box comes back on top.
  const bool back = (event->type() == QEvent::ActivationChange && isActiveWindow()) ||
                    (event->type() == QEvent::WindowStateChange && !isMinimized());
  if (back && AboutForm && QApplication::activeModalWidget() == AboutForm) AboutForm->bringBack();
}

// The bar names what lies under a still pointer too, as the window appears
// or a menu or box closes over it. Only a move starts a preview.
void TForm1::describePointer() { describeAt(mapFromGlobal(QCursor::pos())); }

void TForm1::describeAt(QPoint client) {
  pointer_ = rect().contains(client) ? std::optional<Point>(Point{client.x(), client.y()}) : std::nullopt;
  refreshStatus();
}

void TForm1::refreshStatus() {
  if (!started_) return;  // finishStarting() describes the pointer
  const std::string_view text = keyboard_.statusText(pointer_);
  const QString message = QString::fromLatin1(text);
  if (message != StatusBar1->currentMessage()) {
    if (message.isEmpty())
      StatusBar1->clearMessage();
    else
      StatusBar1->showMessage(message);
  }
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
  finishStarting();
  // Mouse requests are served from the right-button release above.
  if (event->reason() == QContextMenuEvent::Keyboard) openContextMenu(mapToGlobal(QPoint(0, 0)));
  event->accept();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  finishStarting();
  // Some platforms also raise a keyboard context-menu event for these keys;
  // the menu opens only once.
  const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
  if (event->key() == Qt::Key_Menu || shiftF10) {
    openContextMenu(mapToGlobal(QPoint(0, 0)));
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TForm1::openContextMenu(QPoint globalPos) {
  if (menu()->isVisible()) return;
  keyboard_.router.endCapture();  // the menu takes the pointer, and any release
  PopupMenu1->popup(globalPos);
}

void TForm1::Minimize1Click() { showMinimized(); }

void TForm1::Contactauthor1Click() { ContactAuthor(); }

void TForm1::AboutDovetta1Click() {
  if (!AboutForm) return;
  keyboard_.router.endCapture();
  AboutForm->ShowModal();
  describePointer();
}

}  // namespace dovetta
