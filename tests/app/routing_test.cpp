// SPDX-License-Identifier: MIT
// Qt mouse events through the main window to the handlers and the status bar.
#include <gtest/gtest.h>

#include <QCursor>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include "app/form1.h"
#include "app/picture_widget.h"
#include "app_test_support.h"
#include "picture/descriptions.h"
#include "picture/layers.h"

namespace dovetta {
namespace {

using namespace dovetta::test;

using Routing = ShownForm;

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

// Hold the left button on Q, let the menu take its release: the next move,
// with the button up, goes to what lies under the pointer.
TEST_F(Routing, ACaptureWhoseReleaseWentToTheMenuEnds) {
  mousePress(picture, kOnQ, Qt::LeftButton);
  mousePress(picture, kOnQ, Qt::RightButton);
  sendMouse(picture, QEvent::MouseButtonRelease, qpoint(kOnQ), Qt::RightButton, Qt::LeftButton);
  ASSERT_TRUE(form.popupMenu()->isVisible());
  form.popupMenu()->hide();  // Escape, with the left button's release gone to the menu
  mouseMove(picture, kOnLeftShift);
  EXPECT_EQ(form.keyboard().modifiers.HoverZone, hzShift) << "the preview starts";
  mousePress(picture, kOnLeftShift, Qt::LeftButton);
  mouseRelease(picture, kOnLeftShift, Qt::LeftButton);
  EXPECT_TRUE(form.keyboard().modifiers.FShiftOn) << "the first click latches";
}

// Without the menu in between, a move with the button up after a lost
// release does the same.
TEST_F(Routing, AMoveWithTheLeftButtonUpEndsAStaleCapture) {
  mousePress(picture, kOnQ, Qt::LeftButton);
  mouseMove(picture, kOnLeftShift, Qt::LeftButton);
  EXPECT_EQ(form.keyboard().modifiers.HoverZone, hzNone) << "held: Q keeps the pointer";
  mouseMove(picture, kOnLeftShift);
  EXPECT_EQ(form.keyboard().modifiers.HoverZone, hzShift);
}

TEST_F(Routing, TheMenuKeepsTheBarUntilAnEntryIsHighlighted) {
  mouseMove(picture, kOnQ);
  mousePress(picture, kOnQ, Qt::RightButton);
  mouseRelease(picture, kOnQ, Qt::RightButton);
  QMenu* menu = form.popupMenu();
  ASSERT_TRUE(menu->isVisible());
  QEvent leave(QEvent::Leave);  // what the menu's grab gives the window
  QApplication::sendEvent(&form, &leave);
  EXPECT_EQ(form.statusText(), " Q Key");
  menu->setActiveAction(menu->actions().front());
  EXPECT_EQ(form.statusText(), "");
  QCursor::setPos(form.mapToGlobal(qpoint(kOnQ)));
  menu->hide();
  EXPECT_EQ(form.statusText(), " Q Key") << "after the menu closes";
}

TEST_F(Routing, TheStatusBarNamesTheKeyUnderThePointer) {
  struct Case { QPoint at; const char* text; };
  const Case cases[] = {
      {qpoint(kOnQ), " Q Key"},
      {qpoint(kOn1), " 1 Key | smooth breathing + acute | narrow char"},
      {qpoint(kOnCaps), " Click to change keyboard state"},
      {{20, 35}, ""},  // Tab
      {qpoint(kInAGap), ""},
      {qpoint(kOnQ), " Q Key"},
  };
  for (const Case& c : cases) {
    mouseMove(picture, c.at);
    EXPECT_EQ(form.statusText(), c.text) << c.at.x() << ", " << c.at.y();
  }
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&form, &leave);
  EXPECT_EQ(form.statusText(), "") << "cleared when the pointer leaves";
}

// Each text the bar can show, in every layer, fits where QStatusBar draws
// its message, in the bar's own font.
TEST_F(Routing, EveryDescriptionFitsOnTheBar) {
  const QFontMetrics metrics(form.statusBar()->font());
  const int room = statusMessageWidth(form.statusBar()->width());
  ASSERT_EQ(form.statusBar()->width(), 303);
  for (bool upper : {false, true})
    for (bool shifted : {false, true}) {
      Keyboard k;
      k.initialise();
      SetLetterCase(k.picture, upper);
      SetSymbolLayer(k.picture, shifted);
      for (std::size_t i = 0; i < k.picture.count(); ++i) {
        const std::string_view text = statusText(k.picture, static_cast<ElementId>(i));
        EXPECT_LE(metrics.horizontalAdvance(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))), room)
            << text;
      }
    }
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
  mouseMove(picture, kOnLeftShift);
  EXPECT_EQ(form.keyboard().modifiers.HoverZone, hzShift);
  mouseMove(form.statusBar(), QPoint(50, 5));  // the bar's own coordinates
  EXPECT_EQ(form.keyboard().modifiers.HoverZone, hzNone);
  EXPECT_EQ(el("LabelQ").caption, "q");
  EXPECT_EQ(form.statusText(), "");
}

// The bar names what lies under a pointer that has not moved: at the first
// showing and on enter. Only a move starts a preview.
TEST(StillPointer, TheBarNamesTheKeyAtTheFirstShowingAndOnEnter) {
  clearSettings();
  TForm1 form;  // opens at 0, 0: no settings
  QCursor::setPos(form.mapToGlobal(qpoint(kOnLeftShift)));
  // The offscreen platform, unlike X11, follows the showing with a move of
  // its own: here the pointer stays still.
  struct Still : QObject {
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::MouseMove; }
  } still;
  form.pictureWidget()->installEventFilter(&still);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QCoreApplication::processEvents();  // the bar is filled in right after the first paint
  EXPECT_EQ(form.statusText(), " Click to change keyboard state");
  EXPECT_EQ(form.keyboard().modifiers.HoverZone, hzNone) << "no preview without a move";
  form.pictureWidget()->removeEventFilter(&still);

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&form, &leave);
  EXPECT_EQ(form.statusText(), "");
  const QPointF at(qpoint(kOnQ));
  QEnterEvent enter(at, at, QPointF(form.mapToGlobal(qpoint(kOnQ))));
  QApplication::sendEvent(&form, &enter);
  EXPECT_EQ(form.statusText(), " Q Key");
}

}  // namespace
}  // namespace dovetta
