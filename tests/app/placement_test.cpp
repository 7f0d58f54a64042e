// SPDX-License-Identifier: MIT
// The remembered window position, through the real QSettings in a
// temporary XDG_CONFIG_HOME.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include <optional>

#include "app/form1.h"
#include "app/placement.h"
#include "app/position_store.h"
#include "app/settings_values.h"
#include "app_test_support.h"
#include "picture/layers.h"

namespace dovetta {
namespace {

using namespace dovetta::test;

class Placement : public testing::Test {
 protected:
  void SetUp() override { clearSettings(); }
  void TearDown() override { clearSettings(); }

  static QString box(const char* text) {
    return QStringLiteral("Dovetta: ") + QString::fromLatin1(text);
  }
  // The stored values as QSettings reads them back.
  static QVariant stored(const char* name) {
    QSettings s(QStringLiteral("Marnholt"), QStringLiteral("Dovetta"));
    return s.value(QStringLiteral("StartUp/") + QString::fromLatin1(name));
  }
};

TEST_F(Placement, FirstRunOpensAtTheOriginAndTheCloseStoresBothValues) {
  ErrorBoxes errors;
  TForm1 form;
  EXPECT_EQ(form.pos(), QPoint(0, 0)) << "not the layout's 226, 114";
  form.show();
  form.close();
  EXPECT_EQ(stored("Left").toString(), "0");
  EXPECT_EQ(stored("Top").toString(), "0");
  EXPECT_TRUE(errors.shown.isEmpty());
}

// The box names the file and what the value holds, so that it can be
// mended; the settings that were read are not the question.
TEST_F(Placement, AnUnreadableValueNamesItsFileAndValue) {
  writeSettings("[StartUp]\nLeft=abc\nTop=99999999999\n");
  ErrorBoxes errors;
  TForm1 form;
  EXPECT_EQ(errors.shown, (QStringList{box("Invalid data type for 'Left'"), box("Failed to get data for 'Top'")}));
  EXPECT_EQ(errors.details, (QStringList{settingsFile() + QStringLiteral(": Left=abc"),
                                         settingsFile() + QStringLiteral(": Top=99999999999")}));
}

TEST_F(Placement, MissingValuesCountAsZero) {
  writeSettings("[StartUp]\nLeft=40\n");
  EXPECT_EQ(TForm1().pos(), QPoint(40, 0));
  writeSettings("[StartUp]\nTop=30\n");
  EXPECT_EQ(TForm1().pos(), QPoint(0, 30));
}

TEST_F(Placement, APartlyVisiblePositionIsUsedAsStored) {
  writeSettings("[StartUp]\nLeft=-50\nTop=-50\n");
  EXPECT_EQ(TForm1().pos(), QPoint(-50, -50));
}

TEST_F(Placement, APositionOffEveryScreenOpensAtThePrimaryScreensCorner) {
  writeSettings("[StartUp]\nLeft=5000\nTop=4000\n");
  EXPECT_EQ(TForm1().pos(), QPoint(0, 0));

  const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(-1280, 0, 1280, 1024)};
  const QRect primary = screens[0];
  const QSize frame(303, 165);
  EXPECT_EQ(reachablePosition({-1000, 500}, frame, screens, primary), QPoint(-1000, 500));
  EXPECT_EQ(reachablePosition({-1582, 10}, frame, screens, primary), QPoint(-1582, 10)) << "1 pixel on";
  EXPECT_EQ(reachablePosition({-1583, 10}, frame, screens, primary), QPoint(0, 0));
  EXPECT_EQ(reachablePosition({100, 1080}, frame, screens, primary), QPoint(0, 0));
  const int kMin = -2147483647 - 1, kMax = 2147483647;
  EXPECT_EQ(reachablePosition({kMin, kMax}, frame, screens, primary), QPoint(0, 0)) << "no wrap";
  EXPECT_EQ(reachablePosition({kMax, kMin}, frame, screens, primary), QPoint(0, 0));
}

// Openbox frames the 303 x 165 client area as 305 x 186. Before the window
// is shown the margins are unknown, and a test of the client area alone
// moved a Top of -185 to 0, 0 although a pixel of the frame was on screen.
TEST(OffScreenMend, TestsTheFrameTheWindowGets) {
  const QList<QRect> screens = {QRect(0, 0, 1280, 1024)};
  const QSize client(303, 165);
  const QMargins openbox(1, 20, 1, 1);
  struct Case { QPoint stored; std::optional<QMargins> margins; QPoint expected; };
  const Case cases[] = {
      {{100, -185}, openbox, {100, -185}},      // the frame's bottom row is on screen
      {{100, -186}, openbox, {0, 0}},
      {{-304, 10}, openbox, {-304, 10}},
      {{-305, 10}, openbox, {0, 0}},
      {{100, -185}, std::nullopt, {100, -185}},  // not yet known: kept for the real test
      {{100, -165}, std::nullopt, {100, -165}},
      {{100, -400}, std::nullopt, {0, 0}},        // off by far more than any decoration
      {{1280, 10}, std::nullopt, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reachablePosition(c.stored, frameToTest(client, c.margins), screens, screens[0]), c.expected)
        << c.stored.x() << ", " << c.stored.y() << (c.margins ? " with margins" : " before showing");
  }
}

TEST(KeptPosition, AtAFractionalScaleQtsRoundingIsNoMove) {
  KeptPosition kept;
  kept.read({101, 101});
  struct Case { QPoint now; qreal scale; QPoint expected; };
  const Case cases[] = {
      {{101, 102}, 1.5, {101, 101}},   // Qt's rounding at 150 %
      {{100, 101}, 1.25, {101, 101}},
      {{103, 101}, 0.5, {101, 101}},   // one screen pixel is two of ours
      {{104, 101}, 0.5, {104, 101}},
      {{103, 101}, 1.5, {103, 101}},   // a move
      {{101, 102}, 1.0, {101, 102}},   // nothing is rounded at whole scales
      {{101, 102}, 2.0, {101, 102}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kept.toStore(c.now, c.scale), c.expected) << c.now.x() << ", " << c.now.y() << " at " << c.scale;
}

// Values that left the window on no screen (a monitor unplugged for this
// run) are kept until the window moves: placed at 0, 0, it stores them again.
TEST(KeptPosition, APlaceMendedForThisRunIsNotStored) {
  KeptPosition kept;
  kept.read({5000, 4000});
  kept.placed({0, 0});
  EXPECT_EQ(kept.toStore({0, 0}, 1.0), QPoint(5000, 4000));
  EXPECT_EQ(kept.toStore({0, 1}, 1.5), QPoint(5000, 4000)) << "Qt's rounding";
  EXPECT_EQ(kept.toStore({0, 1}, 1.0), QPoint(0, 1)) << "a move";
  EXPECT_EQ(kept.toStore({120, 80}, 1.5), QPoint(120, 80));
}

// Start with the stored values, optionally move, close: what is stored.
TEST_F(Placement, ACloseStoresTheValuesReadUnlessTheWindowMoved) {
  struct Case { const char* settings; QPoint opensAt; std::optional<QPoint> moveTo; const char* left; const char* top; };
  const Case cases[] = {
      {"[StartUp]\nLeft=5000\nTop=4000\n", {0, 0}, std::nullopt, "5000", "4000"},  // off every screen
      {"[StartUp]\nLeft=5000\nTop=4000\n", {0, 0}, QPoint(120, 80), "120", "80"},
      {"[StartUp]\nLeft=5000\n", {0, 0}, std::nullopt, "5000", "0"},
      {"[StartUp]\nLeft=-50\nTop=-50\n", {-50, -50}, std::nullopt, "-50", "-50"},
      {"[StartUp]\nLeft=-50\nTop=-50\n", {-50, -50}, QPoint(0, 0), "0", "0"},
  };
  for (const Case& c : cases) {
    writeSettings(c.settings);
    ErrorBoxes errors;
    {
      TForm1 form;
      EXPECT_EQ(form.pos(), c.opensAt) << c.settings;
      form.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
      if (c.moveTo) form.move(*c.moveTo);
      form.close();
    }
    EXPECT_EQ(stored("Left").toString(), c.left) << c.settings;
    EXPECT_EQ(stored("Top").toString(), c.top) << c.settings;
    EXPECT_TRUE(errors.shown.isEmpty());
  }
}

TEST_F(Placement, AMovedWindowReopensWhereItWasClosed) {
  {
    TForm1 form;
    form.show();
    form.move(120, 80);
    form.close();
  }
  EXPECT_EQ(TForm1().pos(), QPoint(120, 80));
}

TEST(PositionStore, ParsesStoredTextAsA32BitInteger) {
  struct Case { const char* text; ParsedInteger result; int value; };
  const Case cases[] = {
      {"12", ParsedInteger::ok, 12},
      {" 12 ", ParsedInteger::ok, 12},
      {"-50", ParsedInteger::ok, -50},
      {"+7", ParsedInteger::ok, 7},
      {"-2147483648", ParsedInteger::ok, -2147483647 - 1},
      {"2147483647", ParsedInteger::ok, 2147483647},
      {"2147483648", ParsedInteger::tooWide, 0},
      {"-2147483649", ParsedInteger::tooWide, 0},
      {"99999999999999999999999", ParsedInteger::tooWide, 0},
      {"12abc", ParsedInteger::notAnInteger, 0},
      {"abc", ParsedInteger::notAnInteger, 0},
      {"", ParsedInteger::notAnInteger, 0},
      {"-", ParsedInteger::notAnInteger, 0},
      {"1 2", ParsedInteger::notAnInteger, 0},
      {"0x10", ParsedInteger::notAnInteger, 0},
  };
  for (const Case& c : cases) {
    int value = 0;
    EXPECT_EQ(parseInteger(QString::fromLatin1(c.text), value), c.result) << c.text;
    if (c.result == ParsedInteger::ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(PositionStore, ValuesOfOtherTypesAreInvalid) {
  clearSettings();
  {
    QSettings s(QStringLiteral("Marnholt"), QStringLiteral("Dovetta"));
    s.setValue(QStringLiteral("StartUp/Left"), QStringList{QStringLiteral("1"), QStringLiteral("2")});
    s.setValue(QStringLiteral("StartUp/Top"), 33);
  }
  const StoredPosition p = readPosition();
  EXPECT_EQ(p.left.error, "Invalid data type for 'Left'");
  EXPECT_EQ(p.left.where, (settingsFile() + QStringLiteral(": Left=1, 2")).toStdString());
  EXPECT_FALSE(p.left.value);
  EXPECT_EQ(p.top.value, 33);
  EXPECT_FALSE(p.top.error);
  clearSettings();
  EXPECT_FALSE(readPosition().left.value) << "absent";
  EXPECT_FALSE(readPosition().left.error);
}

}  // namespace
}  // namespace dovetta
