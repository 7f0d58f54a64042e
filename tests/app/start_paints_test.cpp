// SPDX-License-Identifier: MIT
// What the window paints from its showing until its event loop is idle:
// every widget once, and nothing again that would change no pixel.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QEventLoop>
#include <QPaintEvent>
#include <QStatusBar>
#include <QTest>
#include <QWindow>

#include <climits>
#include <functional>
#include <map>
#include <vector>

#include "app/form1.h"
#include "app/picture_widget.h"
#include "app_test_support.h"

namespace dovetta {
namespace {

using namespace dovetta::test;

// Keeps the region of every paint event each widget receives, and runs the
// event loop until it is idle: until a pass of it delivers nothing but the
// probe this posts at the lowest priority, with no timer pending on the
// window (where the platform would wait before it paints).
class Paints : public QObject {
 public:
  Paints() { QCoreApplication::instance()->installEventFilter(this); }
  ~Paints() override { QCoreApplication::instance()->removeEventFilter(this); }

  std::map<const QObject*, std::vector<QRegion>> regions;

  void runUntilIdle(QWindow* window) {
    window_ = window;
    long seenBefore = -1;
    quiet_ = [this, &seenBefore] {
      const bool quiet = delivered_ == seenBefore &&
                         QAbstractEventDispatcher::instance()->registeredTimers(window_).isEmpty();
      seenBefore = delivered_;
      return quiet;
    };
    QCoreApplication::postEvent(this, new QEvent(QEvent::User), INT_MIN);
    loop_.exec();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == this) return false;
    ++delivered_;
    if (event->type() == QEvent::Paint && watched->isWidgetType())
      regions[watched].push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    if (quiet_())
      loop_.quit();
    else
      QCoreApplication::postEvent(this, new QEvent(QEvent::User), INT_MIN);
    return true;
  }

 private:
  QEventLoop loop_;
  QWindow* window_ = nullptr;
  long delivered_ = 0;
  std::function<bool()> quiet_;
};

class StartPaints : public testing::Test {
 protected:
  void SetUp() override { clearSettings(); }  // opens at 0, 0
};

// The picture is painted once, whole, and the status bar once: fitting the
// bar's font after the first paint changes none of its pixels while it shows
// no message, and repaints nothing.
TEST_F(StartPaints, EachWidgetIsPaintedOnceWithThePointerElsewhere) {
  TForm1 form;
  QCursor::setPos(form.mapToGlobal(QPoint(form.width() + 100, form.height() + 100)));
  const QFont before = form.statusBar()->font();
  Paints paints;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  paints.runUntilIdle(form.windowHandle());

  const auto& picture = paints.regions[form.pictureWidget()];
  ASSERT_EQ(picture.size(), 1u);
  EXPECT_EQ(picture[0], QRegion(form.pictureWidget()->rect()));
  const auto& bar = paints.regions[form.statusBar()];
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(bar[0], QRegion(form.statusBar()->rect()));
  EXPECT_NE(form.statusBar()->font(), before) << "the bar's font was fitted after the first paint";
  EXPECT_EQ(form.statusText(), "");
}

// With a still pointer over a key at the showing, the bar is painted whole
// once and then only where its message goes, as the message appears.
TEST_F(StartPaints, TheBarIsPaintedAgainOnlyForItsMessage) {
  TForm1 form;
  QCursor::setPos(form.mapToGlobal(qpoint(kOnQ)));
  // The offscreen platform, unlike X11, follows the showing with a move of
  // its own, which would describe the key before the first paint.
  struct Still : QObject {
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::MouseMove; }
  } still;
  form.pictureWidget()->installEventFilter(&still);
  Paints paints;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  paints.runUntilIdle(form.windowHandle());

  const auto& picture = paints.regions[form.pictureWidget()];
  ASSERT_EQ(picture.size(), 1u);
  EXPECT_EQ(picture[0], QRegion(form.pictureWidget()->rect()));
  EXPECT_EQ(form.statusText(), " Q Key");
  const auto& bar = paints.regions[form.statusBar()];
  ASSERT_EQ(bar.size(), 2u);
  EXPECT_EQ(bar[0], QRegion(form.statusBar()->rect()));
  const QRect message = form.statusBar()->rect().adjusted(6, 0, -12, 0);
  EXPECT_EQ(bar[1], QRegion(message));
}

}  // namespace
}  // namespace dovetta
