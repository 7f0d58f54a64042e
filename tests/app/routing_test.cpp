// Qt mouse events through the main window to the handlers and the status bar.
#include <gtest/gtest.h>

#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include "app/form1.h"
#include "app/picture_widget.h"
#include "app_test_support.h"

namespace dovetta {
namespace {

using namespace dovetta::test;

class Routing : public testing::Test {
 protected:
  void SetUp() override {
    clearSettings();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    picture = form.pictureWidget();
  }
  const Element& el(const char* name) { return *form.keyboard().picture.find(name); }

  TForm1 form;
  QWidget* picture = nullptr;
};

constexpr QPoint kOnCaps{20, 55};
constexpr QPoint kOnQ{45, 35};
constexpr QPoint kOnLeftShift{20, 72};
constexpr QPoint kOnA{50, 54};

TEST_F(Routing, ALeftPressCapturesForTheRelease) {
  mousePress(picture, kOnCaps, Qt::LeftButton);
  mouseMove(picture, kOnQ, Qt::LeftButton);
  mouseRelease(picture, kOnQ, Qt::LeftButton);
  EXPECT_TRUE(form.keyboard().modifiers.FCapsOn) << "LabelCapsMouseUp ran";

  mousePress(picture, kOnCaps, Qt::RightButton);
  mouseMove(picture, kOnQ, Qt::RightButton);
  mouseRelease(picture, kOnQ, Qt::RightButton);
  EXPECT_TRUE(form.keyboard().modifiers.FCapsOn) << "LabelQ has no release handler";
  form.popupMenu()->hide();
}

TEST_F(Routing, TheStatusBarNamesTheKeyUnderThePointer) {
  struct Case { QPoint at; const char* text; };
  const Case cases[] = {
      {kOnQ, " Q Key"},
      {{30, 15}, " 1 Key | smooth breathing + acute | narrow char"},
      {kOnCaps, " Click to change keyboard state"},
      {{20, 35}, ""},  // Tab
      {{54, 30}, ""},  // a gap
      {kOnQ, " Q Key"},
  };
  for (const Case& c : cases) {
    mouseMove(picture, c.at);
    EXPECT_EQ(form.statusText(), c.text) << c.at.x() << ", " << c.at.y();
  }
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&form, &leave);
  EXPECT_EQ(form.statusText(), "") << "cleared when the pointer leaves";
}

TEST_F(Routing, TheTypicalEventEndToEnd) {
  mouseMove(picture, kOnQ);
  mouseMove(picture, kOnLeftShift);
  EXPECT_EQ(el("ShapeLeftShift").colour, clGray);
  EXPECT_EQ(el("LabelQ").caption, "Q");
  EXPECT_EQ(el("LabelHyph").caption, "_");
  EXPECT_EQ(form.statusText(), " Click to change keyboard state");
  mouseMove(picture, kOnA);
  EXPECT_EQ(el("ShapeLeftShift").colour, clSilver);
  EXPECT_EQ(el("LabelA").caption, "a");
  EXPECT_EQ(form.statusText(), " A Key");
}

TEST_F(Routing, MovesOverTheStatusBarGoToFormMouseMove) {
  int receiver = -100;
  QObject::connect(&form, &TForm1::pointerHandled, [&](int r) { receiver = r; });
  mouseMove(picture, kOnLeftShift);
  EXPECT_EQ(HoverZone, hzShift);
  mouseMove(form.statusBar(), {50, 5});
  EXPECT_EQ(receiver, static_cast<int>(kStatusBar1));
  EXPECT_EQ(HoverZone, hzNone);
  EXPECT_EQ(el("LabelQ").caption, "q");
  EXPECT_EQ(form.statusText(), "");
}

}  // namespace
}  // namespace dovetta
