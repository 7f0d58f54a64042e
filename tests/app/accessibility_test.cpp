// SPDX-License-Identifier: MIT
// The keys as assistive technology sees them, through QAccessible.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "app/form1.h"
#include "app/picture_accessible.h"
#include "app/picture_widget.h"
#include "app_test_support.h"

namespace dovetta {
namespace {

using namespace dovetta::test;

// Shows the real form, works it with mouse events or accessible actions, and compares what the
// accessible tree says with the keyboard's own state. The picture's interface is the parent, and
// each key is a child found by its name. Names stay the same when the layer changes while
// descriptions follow it, so one name finds its key before and after a click. A second fixture
// adds an object that reports what changed between two looks.
class Accessibility : public ShownForm {
 protected:
  void SetUp() override {
    ShownForm::SetUp();
    // Asked for once the base has set up the form. Qt keeps the interface and owns it, so nothing
    // here deletes it.
    keys = QAccessible::queryAccessibleInterface(form.pictureWidget());
    ASSERT_NE(keys, nullptr);
  }
  QAccessibleInterface* key(const QString& name) {
    for (int i = 0; i < keys->childCount(); ++i)
      if (keys->child(i)->text(QAccessible::Name) == name) return keys->child(i);
    // ASSERT macros work only in functions that return void, so a missing name is recorded as a
    // failure and null is returned.
    ADD_FAILURE() << "no key " << name.toStdString();
    return nullptr;
  }
  QString description(const char* name) { return key(QString::fromLatin1(name))->text(QAccessible::Description); }
  // Press and release at the same point make one click, which turns the Shift latch over: a second
  // call undoes the first.
  void clickShift() {
    mousePress(form.pictureWidget(), kOnLeftShift, Qt::LeftButton);
    mouseRelease(form.pictureWidget(), kOnLeftShift, Qt::LeftButton);
  }

  QAccessibleInterface* keys = nullptr;
};

TEST_F(Accessibility, EveryKeyIsAChildOfThePicture) {
  // Asserted, not expected, because the fixed indexes below, up to 60, depend on it.
  ASSERT_EQ(keys->childCount(), 61);
  EXPECT_EQ(keys->child(0)->text(QAccessible::Name), "Grave accent key");
  EXPECT_EQ(keys->child(1)->text(QAccessible::Name), "1 key");
  EXPECT_EQ(keys->child(60)->text(QAccessible::Name), "Right Ctrl key");
  for (int i = 0; i < keys->childCount(); ++i) {
    EXPECT_EQ(keys->child(i)->parent(), keys);
    EXPECT_EQ(keys->indexOfChild(keys->child(i)), i);
  }
  // rect() is in screen coordinates, so the picture's own (36, 27) is mapped before comparing. The
  // centre of the 18 by 18 key lies 8 pixels in, at (44, 35) of the picture, and childAt must lead
  // from there back to the same key.
  const QRect q = key("Q key")->rect();
  EXPECT_EQ(q, QRect(form.pictureWidget()->mapToGlobal(QPoint(36, 27)), QSize(18, 18)));
  EXPECT_EQ(keys->childAt(q.center().x(), q.center().y()), key("Q key"));
}

TEST_F(Accessibility, DescriptionsFollowTheLayer) {
  EXPECT_EQ(description("Q key"), "Q Key");
  EXPECT_EQ(description("1 key"), "1 Key | smooth breathing + acute | narrow char");
  // J has nothing more to tell in this layer and gains "qoppa" in the shifted one, so it shows a
  // description that grows, where the 1 key shows one that is replaced.
  EXPECT_EQ(description("J key"), "J Key");
  EXPECT_EQ(description("Tab key"), "");
  EXPECT_EQ(description("Left Shift key"), "Click to change keyboard state");
  EXPECT_FALSE(key("Left Shift key")->state().checked);
  clickShift();
  EXPECT_EQ(description("1 key"), "! Key | smooth breathing + acute | WIDE char");
  EXPECT_EQ(description("J key"), "J Key | qoppa");
  EXPECT_TRUE(key("Left Shift key")->state().checked);
  EXPECT_EQ(key("Left Shift key")->role(), QAccessible::Button);
  EXPECT_EQ(key("Q key")->role(), QAccessible::StaticText);
}

// Offscreen Qt has no platform accessibility, and QAccessible passes no
// event to an update handler without one; so the news the window sends
// after each event is checked instead, event by event, as the window takes it.
class AccessibilityNewsTest : public Accessibility {
 protected:
  void SetUp() override {
    Accessibility::SetUp();
    look();  // the first look only takes note
  }
  // Each look compares with the one before and takes its place, so a change is told once. A test
  // that needs the news twice must keep the result.
  AccessibilityNews::News look() {
    const Keyboard& k = form.keyboard();
    return news.since(k.picture, k.modifiers.FShiftOn, k.modifiers.FCapsOn);
  }
  // The news gives keys by their index among the picture's children, turned into names here so
  // that a failure can be read.
  QStringList names(const std::vector<int>& keyIndexes) {
    QStringList n;
    for (int i : keyIndexes) n.append(keys->child(i)->text(QAccessible::Name));
    return n;
  }
  AccessibilityNews news;
};

TEST_F(AccessibilityNewsTest, ALayerChangeTellsEveryKeyWhoseTextChangedAndTheLatch) {
  clickShift();
  const AccessibilityNews::News n = look();
  const QStringList texts = names(n.texts);
  for (const char* changed : {"1 key", "J key", "Slash key", "Comma key"})
    EXPECT_TRUE(texts.contains(changed)) << changed;
  for (const char* unchanged : {"Q key", "Tab key", "Left Shift key"})
    EXPECT_FALSE(texts.contains(unchanged)) << unchanged << " has the same text in both layers";
  // Both Shift keys share one latch, so a click on the left one tells of the right one too.
  EXPECT_EQ(names(n.latches), (QStringList{"Left Shift key", "Right Shift key"}));
  EXPECT_TRUE(key("Left Shift key")->state().checked);
  // Nothing happened since the last look, so there is nothing to tell.
  EXPECT_TRUE(look().empty()) << "told once";
  clickShift();
  EXPECT_EQ(names(look().latches), (QStringList{"Left Shift key", "Right Shift key"})) << "and off again";
}

TEST_F(AccessibilityNewsTest, APreviewChangesTextsButIsNoLatch) {
  mouseMove(form.pictureWidget(), kOnQ);
  mouseMove(form.pictureWidget(), kOnLeftShift);
  // These two make sure the preview is really showing; without it, the checks for no latch below
  // would pass for nothing.
  ASSERT_EQ(form.keyboard().modifiers.HoverZone, hzShift);
  ASSERT_EQ(el("ShapeLeftShift").colour, clGray) << "drawn down";
  // Checked follows the latch, not the drawing: the key is drawn down under the pointer, yet
  // nothing was clicked.
  EXPECT_FALSE(key("Left Shift key")->state().checked);
  const AccessibilityNews::News n = look();
  EXPECT_TRUE(n.latches.empty());
  EXPECT_TRUE(names(n.texts).contains("1 key")) << "the preview shows the shifted layer";
}

// Shift and Caps Lock offer the click's toggle; the other keys offer nothing.
TEST_F(Accessibility, ShiftAndCapsToggleAsAClickDoes) {
  struct Case { const char* key; bool ShiftOn, CapsOn; const char* q; };
  // The cases run in order on one form, each starting from the state the last one left. Left Shift
  // turns the latch on and Right Shift turns the same one off; then Caps Lock goes on and off. The
  // caption of Q shows that the layer followed.
  const Case cases[] = {{"Left Shift key", true, false, "Q"}, {"Right Shift key", false, false, "q"},
                        {"Caps Lock key", false, true, "Q"}, {"Caps Lock key", false, false, "q"}};
  for (const Case& c : cases) {
    QAccessibleActionInterface* action = key(c.key)->actionInterface();
    ASSERT_NE(action, nullptr) << c.key;
    EXPECT_EQ(action->actionNames(), QStringList{QAccessibleActionInterface::toggleAction()});
    action->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(form.keyboard().modifiers.FShiftOn, c.ShiftOn) << c.key;
    EXPECT_EQ(form.keyboard().modifiers.FCapsOn, c.CapsOn) << c.key;
    EXPECT_EQ(el("LabelQ").caption, c.q) << c.key;
    // In these cases no latch but the toggled key's own is ever on afterwards, so either flag
    // being set means that this key is checked.
    EXPECT_EQ(key(c.key)->state().checked, c.ShiftOn || c.CapsOn) << c.key;
  }
  EXPECT_EQ(key("Q key")->actionInterface(), nullptr);
}

}  // namespace
}  // namespace dovetta
