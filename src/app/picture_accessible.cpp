// SPDX-License-Identifier: MIT
#include "app/picture_accessible.h"

#include <utility>

#include <QCoreApplication>
#include <QMouseEvent>

#include "app/picture_widget.h"
#include "picture/descriptions.h"

namespace dovetta {
namespace {

// Presents the painted keyboard to assistive technology as one widget with a child for each key
// cap. The table of names fixes the order of the keys, and a key's position in it is the number
// that the child interfaces, the hit test and the change reports share. Qt comes in through the
// installed factory, which wraps a PictureWidget in a PictureAccessible; that creates its key
// objects on demand and deletes them when it goes. The key objects read descriptions, bounds and
// latches afresh at each request.
struct KeyName {
  std::string_view cap;
  const char* name;
};
// Every key cap of the picture; the legend box is no key.
constexpr KeyName kKeyNames[] = {
    {"ShapeTilde", "Grave accent key"}, {"Shape1", "1 key"}, {"Shape2", "2 key"},
    {"Shape3", "3 key"}, {"Shape4", "4 key"}, {"Shape5", "5 key"}, {"Shape6", "6 key"},
    {"Shape7", "7 key"}, {"Shape8", "8 key"}, {"Shape9", "9 key"}, {"Shape0", "0 key"},
    {"ShapeHyph", "Hyphen key"}, {"ShapeEquals", "Equals key"}, {"ShapeBackspace", "Backspace key"},
    {"ShapeTab", "Tab key"}, {"ShapeQ", "Q key"}, {"ShapeW", "W key"}, {"ShapeE", "E key"},
    {"ShapeR", "R key"}, {"ShapeT", "T key"}, {"ShapeY", "Y key"}, {"ShapeU", "U key"},
    {"ShapeI", "I key"}, {"ShapeO", "O key"}, {"ShapeP", "P key"},
    {"ShapeOpenBracket", "Left bracket key"}, {"ShapeCloseBracket", "Right bracket key"},
    {"ShapeBackSlash", "Backslash key"}, {"ShapeCaps", "Caps Lock key"}, {"Shape23", "A key"},
    {"Shape25", "S key"}, {"Shape26", "D key"}, {"Shape27", "F key"}, {"Shape28", "G key"},
    {"Shape29", "H key"}, {"ShapeJ", "J key"}, {"Shape31", "K key"}, {"Shape32", "L key"},
    {"ShapeSemicolon", "Semicolon key"}, {"ShapeApostrophe", "Apostrophe key"},
    {"Shape36", "Enter key"}, {"ShapeLeftShift", "Left Shift key"}, {"Shape11", "Z key"},
    {"Shape12", "X key"}, {"Shape13", "C key"}, {"ShapeV", "V key"}, {"Shape15", "B key"},
    {"Shape16", "N key"}, {"Shape17", "M key"}, {"ShapeComma", "Comma key"},
    {"ShapePeriod", "Period key"}, {"ShapeSlash", "Slash key"},
    {"ShapeRightShift", "Right Shift key"}, {"Shape21", "Left Ctrl key"},
    {"Shape35", "Left Windows key"}, {"Shape37", "Left Alt key"}, {"Shape42", "Space bar"},
    {"Shape41", "Right Alt key"}, {"Shape40", "Right Windows key"}, {"Shape39", "Menu key"},
    {"Shape38", "Right Ctrl key"},
};
// A row added to or lost from the table stops the build here; a misspelt cap name does not.
static_assert(std::size(kKeyNames) == 61, "every cap but the legend");

// A key has no QObject of its own: its validity, window and place on the screen come through
// parent_, so it must not outlive the parent. Every key inherits the action interface, but
// interface_cast offers it for modifier keys alone.
class KeyAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  KeyAccessible(const PictureAccessible* parent, AccessibleKey key) : parent_(parent), key_(key) {}

  bool isValid() const override { return parent_->isValid(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return parent_->window(); }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return const_cast<PictureAccessible*>(parent_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name: return QString::fromLatin1(key_.name);
      case QAccessible::Description: return accessibleDescription(parent_->picture(), key_.cap);
      default: return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    // The table's bounds serve directly as widget coordinates. Only the corner is mapped to the
    // screen; width and height carry over unchanged.
    const Rect& b = kElementTable[key_.cap].bounds;
    const QWidget* w = static_cast<QWidget*>(parent_->object());
    return QRect(w->mapToGlobal(QPoint(b.left, b.top)), QSize(b.width, b.height));
  }

  QAccessible::Role role() const override {
    return isModifier() ? QAccessible::Button : QAccessible::StaticText;
  }

  // Checked is latched: a key drawn down under a mere preview is not.
  QAccessible::State state() const override {
    QAccessible::State s;
    if (isModifier()) {
      s.checkable = true;
      s.checked = widget()->latched(kElementTable[key_.cap].group);
    }
    return s;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The caller gets a bare void pointer and treats it as the action interface. That base lies at
    // another address than the object's first base, so the cast has to come before the conversion
    // to void.
    return type == QAccessible::ActionInterface && isModifier() ? static_cast<QAccessibleActionInterface*>(this)
                                                                 : nullptr;
  }

  // Shift and Caps Lock toggle as a click on them does, through the same
  // pointer handling.
  QStringList actionNames() const override { return {toggleAction()}; }
  void doAction(const QString& name) override {
    if (name != toggleAction()) return;
    const Rect& b = kElementTable[key_.cap].bounds;
    // The middle of the cap, in whole units: a box with left 10 and width 25 gives 10 + 12 = 22.
    // The point has to lie on the cap, since the widget gets nothing but this position to tell
    // which key is meant.
    const QPointF at(b.left + b.width / 2, b.top + b.height / 2);
    PictureWidget* w = widget();
    const QPointF global = w->mapToGlobal(at);
    // The last button argument is the state after the event: left held for the press, none for the
    // release. sendEvent delivers at once and takes no ownership, so both events can live on the
    // stack, and the press is handled before the release is made.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  PictureWidget* widget() const { return static_cast<PictureWidget*>(parent_->object()); }
  // Any group other than window counts as a modifier; role, state and the action interface all
  // rest on this one test.
  bool isModifier() const { return kElementTable[key_.cap].group != Group::window; }

  const PictureAccessible* parent_;
  AccessibleKey key_;
};

// Returning null for any other object lets Qt go on to its other factories.
QAccessibleInterface* pictureFactory(const QString&, QObject* object) {
  if (auto* w = qobject_cast<PictureWidget*>(object)) return new PictureAccessible(w);
  return nullptr;
}

}  // namespace

const std::vector<AccessibleKey>& accessibleKeys() {
  // Built once, on the first call, so the reference stays good and the indexes never shift. The
  // names point at string literals and need no copies.
  static const std::vector<AccessibleKey> keys = [] {
    std::vector<AccessibleKey> k;
    for (const KeyName& n : kKeyNames) k.push_back({indexOf(n.cap), n.name});
    return k;
  }();
  return keys;
}

QString accessibleDescription(const Picture& picture, std::size_t cap) {
  const std::string_view text = longPart(picture[cap].hint);
  return QString::fromLatin1(text).trimmed();
}

AccessibilityNews::News AccessibilityNews::since(const Picture& picture, bool shiftOn, bool capsOn) {
  const auto& keys = accessibleKeys();
  // Has to be read before the resize, which leaves told_ non-empty for good. Without it the first
  // call would compare every text with an empty one and report each key that has a text.
  const bool first = told_.empty();
  told_.resize(keys.size());
  News news;
  // exchange stores the new latch and returns the old one: with false stored and true passed in,
  // false != true reports a change, and the same call repeated reports none.
  const bool shiftChanged = std::exchange(shiftOn_, shiftOn) != shiftOn;
  const bool capsChanged = std::exchange(capsOn_, capsOn) != capsOn;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string_view now = longPart(picture[keys[i].cap].hint);
    const int key = static_cast<int>(i);
    if (!first && told_[i] != now) news.texts.push_back(key);
    // told_ keeps views, not copies, so the characters behind a hint must stay alive and unaltered
    // until the next call has compared them.
    told_[i] = now;
    const Group group = kElementTable[keys[i].cap].group;
    // One latch change is reported for every cap in its group, and a key whose text changed as
    // well appears in both lists.
    if ((group == Group::shift && shiftChanged) || (group == Group::caps && capsChanged))
      news.latches.push_back(key);
  }
  return news;
}

PictureAccessible::PictureAccessible(PictureWidget* widget)
    : QAccessibleWidget(widget, QAccessible::Grouping, QStringLiteral("Keyboard")) {}

PictureAccessible::~PictureAccessible() {
  // The key objects hold a plain pointer to this one, so they are deleted with it. An id of 0
  // marks a key that was never asked for.
  for (QAccessible::Id id : children_)
    if (id) QAccessible::deleteAccessibleInterface(id);
}

const Picture& PictureAccessible::picture() const {
  return static_cast<PictureWidget*>(object())->picture();
}

int PictureAccessible::childCount() const { return static_cast<int>(accessibleKeys().size()); }

QAccessibleInterface* PictureAccessible::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  // Sizes the list on the first request; later calls change nothing. The reference taken next
  // stays valid because nothing resizes the list while it is in use.
  children_.resize(accessibleKeys().size(), 0);
  QAccessible::Id& id = children_[static_cast<std::size_t>(index)];
  if (!id) {
    // Registering hands the new object to Qt's cache, which keeps it until the destructor deletes
    // it by id. Later requests for the same index find the id and get the same object.
    id = QAccessible::registerAccessibleInterface(
        new KeyAccessible(this, accessibleKeys()[static_cast<std::size_t>(index)]));
  }
  return QAccessible::accessibleInterface(id);
}

int PictureAccessible::indexOfChild(const QAccessibleInterface* child) const {
  // Looks only among keys already handed out by child(); a key that was never created cannot be
  // the one passed in.
  for (std::size_t i = 0; i < children_.size(); ++i)
    if (children_[i] && QAccessible::accessibleInterface(children_[i]) == child) return static_cast<int>(i);
  return -1;
}

QAccessibleInterface* PictureAccessible::childAt(int x, int y) const {
  const QWidget* w = static_cast<QWidget*>(object());
  // The point arrives in screen coordinates, while the table's bounds are the widget's. A point on
  // no key, such as one on the legend box, gives null.
  const QPoint p = w->mapFromGlobal(QPoint(x, y));
  const auto& keys = accessibleKeys();
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (kElementTable[keys[i].cap].bounds.contains(p.x(), p.y())) return child(static_cast<int>(i));
  return nullptr;
}

void installPictureAccessibility() {
  // The static makes the installation happen once, however many widgets call this.
  static const bool installed = [] {
    QAccessible::installFactory(pictureFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace dovetta
