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
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "app/form1.h"
#include "app/map_expose.h"
#include "app/picture_widget.h"
#include "app_test_support.h"

#ifdef DOVETTA_HAVE_XCB
#include <xcb/xcb.h>
#endif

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

#ifdef DOVETTA_HAVE_XCB
// An X server follows a MapNotify with an Expose for the same mapping,
// stamped with the same sequence number; Qt has already drawn the whole
// window for the map. That Expose is dropped, and no other.
TEST(MapExposes, OnlyTheMapsOwnExposeIsDropped) {
  MapExposeFilter filter;
  const QByteArray type("xcb_generic_event_t");
  auto map = [&](std::uint32_t window, std::uint16_t sequence) {
    xcb_map_notify_event_t e{};
    e.response_type = XCB_MAP_NOTIFY;
    e.sequence = sequence;
    e.event = e.window = window;
    return filter.nativeEventFilter(type, &e, nullptr);
  };
  auto expose = [&](std::uint32_t window, std::uint16_t sequence, std::uint8_t sent = 0) {
    xcb_expose_event_t e{};
    e.response_type = static_cast<std::uint8_t>(XCB_EXPOSE | sent);
    e.sequence = sequence;
    e.window = window;
    e.width = 303;
    e.height = 165;
    return filter.nativeEventFilter(type, &e, nullptr);
  };
  auto property = [&](std::uint16_t sequence) {
    xcb_property_notify_event_t e{};
    e.response_type = XCB_PROPERTY_NOTIFY;
    e.sequence = sequence;
    return filter.nativeEventFilter(type, &e, nullptr);
  };

  EXPECT_FALSE(expose(7, 100)) << "no map yet";
  EXPECT_FALSE(map(7, 120));
  EXPECT_FALSE(expose(8, 120)) << "another window";
  EXPECT_TRUE(expose(7, 120)) << "the map's own";
  EXPECT_TRUE(expose(7, 120)) << "the rest of the same exposure";
  EXPECT_FALSE(property(121)) << "the server has gone past the map";
  EXPECT_FALSE(expose(7, 120)) << "after a later event, every expose is drawn";
  EXPECT_FALSE(expose(7, 125));

  EXPECT_FALSE(map(7, 130));
  EXPECT_TRUE(expose(7, 130, 0x80)) << "the same, as sent";
  EXPECT_FALSE(expose(7, 131));
  EXPECT_FALSE(expose(7, 130)) << "no going back";
  EXPECT_FALSE(filter.nativeEventFilter("windows_generic_MSG", nullptr, nullptr));
}
#endif

}  // namespace
}  // namespace dovetta
