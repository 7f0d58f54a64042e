// The remembered window position, through the real QSettings in a
// temporary XDG_CONFIG_HOME.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include "app/form1.h"
#include "app/placement.h"
#include "app/registry.h"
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
    return QApplication::applicationDisplayName() + QStringLiteral(": ") + QString::fromLatin1(text);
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

TEST_F(Placement, AMovedWindowReopensWhereItWasClosed) {
  {
    TForm1 form;
    form.show();
    form.move(120, 80);
    form.close();
  }
  EXPECT_EQ(TForm1().pos(), QPoint(120, 80));
}

TEST_F(Placement, AStringValueIsReportedTheWindowStillOpensAndTheCloseMendsIt) {
  writeSettings("[StartUp]\nLeft=abc\nTop=25\n");
  ErrorBoxes errors;
  {
    TForm1 form;
    EXPECT_EQ(errors.shown, QStringList{box("Invalid data type for 'Left'")});
    EXPECT_EQ(form.pos(), QPoint(0, 25)) << "Top is still read";
    // Creation went on: tags, descriptions, hover state and the base layer.
    EXPECT_EQ(form.keyboard().picture.find("LabelA")->tag, 0x4161);
    EXPECT_EQ(form.keyboard().picture.find("ShapeCaps")->hint, " Click to change keyboard state");
    EXPECT_EQ(HoverZone, hzNone);
    EXPECT_FALSE(form.keyboard().picture.find("LabelGraveUp")->visible);
    form.show();
    form.close();
  }
  EXPECT_EQ(stored("Left").toString(), "0");
  ErrorBoxes again;
  TForm1 next;
  EXPECT_TRUE(again.shown.isEmpty());
}

TEST_F(Placement, AnOverflowingValueIsReported) {
  writeSettings("[StartUp]\nLeft=10\nTop=2147483648\n");
  ErrorBoxes errors;
  TForm1 form;
  EXPECT_EQ(errors.shown, QStringList{box("Failed to get data for 'Top'")});
  EXPECT_EQ(form.pos(), QPoint(10, 0));
}

TEST_F(Placement, AnUnwritableFolderIsReportedOnceAndTheWindowStillCloses) {
  ErrorBoxes errors;
  TForm1 form;
  form.show();
  // Root ignores file modes, so block the folder with a file of that name.
  QFile blocker(settingsDir());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(errors.shown, QStringList{box("Failed to set data for 'Left'")});
}

TEST(Registry, ParsesStoredTextAsA32BitInteger) {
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

TEST(Registry, ValuesOfOtherTypesAreInvalid) {
  clearSettings();
  {
    QSettings s(QStringLiteral("Marnholt"), QStringLiteral("Dovetta"));
    s.setValue(QStringLiteral("StartUp/Left"), QStringList{QStringLiteral("1"), QStringLiteral("2")});
    s.setValue(QStringLiteral("StartUp/Top"), 33);
  }
  Registry r;
  r.OpenKey(QString::fromLatin1(kStartUpKey), true);
  EXPECT_TRUE(r.ValueExists(QStringLiteral("Left")));
  EXPECT_FALSE(r.ValueExists(QStringLiteral("Right")));
  EXPECT_THROW(r.ReadInteger(QStringLiteral("Left")), RegistryError);
  EXPECT_EQ(r.ReadInteger(QStringLiteral("Top")), 33);
  clearSettings();
}

}  // namespace
}  // namespace dovetta
