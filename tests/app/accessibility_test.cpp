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

class Accessibility : public ShownForm {
 protected:
  void SetUp() override {
    ShownForm::SetUp();
    keys = QAccessible::queryAccessibleInterface(form.pictureWidget());
    ASSERT_NE(keys, nullptr);
  }
  QAccessibleInterface* key(const QString& name) {
    for (int i = 0; i < keys->childCount(); ++i)
      if (keys->child(i)->text(QAccessible::Name) == name) return keys->child(i);
    ADD_FAILURE() << "no key " << name.toStdString();
    return nullptr;
  }
  QString description(const char* name) { return key(QString::fromLatin1(name))->text(QAccessible::Description); }
  void clickShift() {
    mousePress(form.pictureWidget(), kOnLeftShift, Qt::LeftButton);
    mouseRelease(form.pictureWidget(), kOnLeftShift, Qt::LeftButton);
  }

  QAccessibleInterface* keys = nullptr;
};

TEST_F(Accessibility, EveryKeyIsAChildOfThePicture) {
  ASSERT_EQ(keys->childCount(), 61);
  EXPECT_EQ(keys->child(0)->text(QAccessible::Name), "Grave accent key");
  EXPECT_EQ(keys->child(1)->text(QAccessible::Name), "1 key");
  EXPECT_EQ(keys->child(60)->text(QAccessible::Name), "Right Ctrl key");
  for (int i = 0; i < keys->childCount(); ++i) {
    EXPECT_EQ(keys->child(i)->parent(), keys);
    EXPECT_EQ(keys->indexOfChild(keys->child(i)), i);
  }
  const QRect q = key("Q key")->rect();
  EXPECT_EQ(q, QRect(form.pictureWidget()->mapToGlobal(QPoint(36, 27)), QSize(18, 18)));
  EXPECT_EQ(keys->childAt(q.center().x(), q.center().y()), key("Q key"));
}

TEST_F(Accessibility, DescriptionsFollowTheLayer) {
  EXPECT_EQ(description("Q key"), "Q Key");
  EXPECT_EQ(description("1 key"), "1 Key | smooth breathing + acute | narrow char");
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

// Offscreen Qt has no accessibility bridge, so no event is ever sent here;
// check what would be announced.
TEST_F(Accessibility, ALayerChangeAnnouncesTheKeysItChanged) {
  std::vector<std::string_view> told;
  const Picture& picture = form.keyboard().picture;
  EXPECT_TRUE(changedDescriptions(told, picture).empty()) << "the first look only takes note";
  clickShift();
  QStringList names;
  for (int k : changedDescriptions(told, picture)) names.append(keys->child(k)->text(QAccessible::Name));
  EXPECT_TRUE(names.contains("1 key"));
  EXPECT_TRUE(names.contains("J key"));
  EXPECT_TRUE(names.contains("Slash key"));
  EXPECT_FALSE(names.contains("Q key"));
  EXPECT_FALSE(names.contains("Left Shift key")) << "its text never changes";
  EXPECT_TRUE(changedDescriptions(told, picture).empty());
}

}  // namespace
}  // namespace dovetta
