// SPDX-License-Identifier: MIT
// The window at a fractional scale (this binary runs with QT_SCALE_FACTOR=1.5),
// where Qt's rounding between the table's pixels and the screen's could move
// the stored position on every start and close.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTest>

#include "app/form1.h"
#include "app_test_support.h"

namespace dovetta {
namespace {

using namespace dovetta::test;

TEST(FractionalScale, ACloseWithoutAMoveStoresWhatWasRestored) {
  ASSERT_EQ(qgetenv("QT_SCALE_FACTOR"), "1.5");
  const QPoint cases[] = {{101, 101}, {7, 33}, {-51, 211}, {0, 1}, {303, 165}};
  for (const QPoint& stored : cases) {
    writeSettings(QStringLiteral("[StartUp]\nLeft=%1\nTop=%2\n").arg(stored.x()).arg(stored.y()).toLatin1());
    for (int cycle = 0; cycle < 3; ++cycle) {
      TForm1 form;
      form.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
      form.close();
    }
    QSettings s(QStringLiteral("Marnholt"), QStringLiteral("Dovetta"));
    EXPECT_EQ(s.value(QStringLiteral("StartUp/Left")).toString(), QString::number(stored.x())) << stored.x();
    EXPECT_EQ(s.value(QStringLiteral("StartUp/Top")).toString(), QString::number(stored.y())) << stored.y();
  }
  clearSettings();
}

TEST(FractionalScale, AMovedWindowStoresWhereItWasMoved) {
  clearSettings();
  {
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.move(121, 81);
    form.close();
  }
  QSettings s(QStringLiteral("Marnholt"), QStringLiteral("Dovetta"));
  const QPoint at(s.value(QStringLiteral("StartUp/Left")).toInt(), s.value(QStringLiteral("StartUp/Top")).toInt());
  EXPECT_LE((at - QPoint(121, 81)).manhattanLength(), 2) << "not the restored 0, 0";
  EXPECT_GT(at.x(), 100);
  clearSettings();
}

}  // namespace
}  // namespace dovetta
