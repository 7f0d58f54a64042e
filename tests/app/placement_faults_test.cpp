// Bad settings files, unwritable places and concurrent writers: each start
// opens the window, reports what it must, and leaves settings the next
// start reads without complaint.
#include <gtest/gtest.h>

#include <random>

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include "app/form1.h"
#include "app/placement.h"
#include "app/position_store.h"
#include "app_test_support.h"

#ifndef PLACEMENT_HELPER
#error "the build gives the helper's path"
#endif

namespace dovetta {
namespace {

using namespace dovetta::test;

QByteArray randomBytes() {
  std::mt19937 rng(7);
  QByteArray bytes;
  for (int i = 0; i < 600; ++i) bytes.append(static_cast<char>(rng() & 0xFF));
  return bytes;
}

enum class Layout { file, directoryForFile, fileForFolder };

struct Fault {
  const char* name;
  Layout layout;
  QByteArray content;
  const char* startError;  // the text of the box at start, if any
  QPoint opensAt;
  const char* closeError;
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

QStringList boxes(const char* text) {
  if (!text) return {};
  return {QApplication::applicationDisplayName() + QStringLiteral(": ") + QString::fromLatin1(text)};
}

// What a fresh process reads: QSettings keeps a per-process cache that
// would still hold the values a failed write could not store.
QString readInAnotherProcess() {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral(PLACEMENT_HELPER), {QStringLiteral("read")});
  if (!p.waitForFinished(30000)) return QStringLiteral("helper timed out");
  return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

class SettingsFaults : public testing::TestWithParam<Fault> {
 protected:
  void SetUp() override { clearSettings(); }
  void TearDown() override { clearSettings(); }
};

TEST_P(SettingsFaults, StartReportCloseAndStartAgain) {
  const Fault& f = GetParam();
  switch (f.layout) {
    case Layout::file:
      writeSettings(f.content);
      break;
    case Layout::directoryForFile:
      QDir().mkpath(settingsFile());
      break;
    case Layout::fileForFolder: {
      QFile blocker(settingsDir());  // root ignores modes; a file blocks the folder
      ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
      break;
    }
  }
  ErrorBoxes errors;
  TForm1 form;
  EXPECT_EQ(errors.shown, boxes(f.startError));
  EXPECT_EQ(form.pos(), f.opensAt);
  // Creation went on after any error: tags, descriptions, hover state and the base layer.
  EXPECT_EQ(form.keyboard().picture.find("LabelA")->tag, 0x4161);
  EXPECT_EQ(form.keyboard().picture.find("ShapeCaps")->hint, " Click to change keyboard state");
  EXPECT_EQ(form.keyboard().modifiers.HoverZone, hzNone);
  EXPECT_FALSE(form.keyboard().picture.find("LabelIotaSubscript")->visible);
  form.show();
  form.move(33, 44);
  errors.shown.clear();
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible()) << "closed, whatever the write did";
  EXPECT_EQ(errors.shown, boxes(f.closeError));
  // The next start reads without complaint: what was stored, or nothing.
  EXPECT_EQ(readInAnotherProcess(), f.closeError ? "absent absent" : "33 44");
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, SettingsFaults,
    testing::Values(
        Fault{"empty", Layout::file, "", nullptr, {0, 0}, nullptr},
        Fault{"randomBytes", Layout::file, randomBytes(), nullptr, {0, 0}, nullptr},
        Fault{"trailingLetters", Layout::file, "[StartUp]\nLeft=12abc\nTop=5\n",
              "Invalid data type for 'Left'", {0, 5}, nullptr},
        Fault{"surroundingWhitespace", Layout::file, "[StartUp]\nLeft=\"  12 \"\nTop = \t7 \n", nullptr,
              {12, 7}, nullptr},
        // Read as they are, then placed on a screen: no such position is on one.
        Fault{"bounds", Layout::file, "[StartUp]\nLeft=-2147483648\nTop=2147483647\n", nullptr, {0, 0},
              nullptr},
        Fault{"overflow", Layout::file, "[StartUp]\nLeft=2147483648\nTop=9\n",
              "Failed to get data for 'Left'", {0, 9}, nullptr},
        Fault{"directoryForFile", Layout::directoryForFile, {}, nullptr, {0, 0},
              "Failed to set data for 'Left'"},
        Fault{"readOnlyFolder", Layout::fileForFolder, {}, nullptr, {0, 0},
              "Failed to set data for 'Left'"}),
    [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

TEST(SettingsBounds, The32BitBoundsReadBackExactly) {
  clearSettings();
  writeSettings("[StartUp]\nLeft=-2147483648\nTop=2147483647\n");
  const StoredPosition p = readPosition();
  EXPECT_EQ(p.left.value, -2147483647 - 1);
  EXPECT_EQ(p.top.value, 2147483647);
  EXPECT_TRUE(storePosition({-2147483647 - 1, 2147483647}));
  EXPECT_TRUE(readSettings().contains("Left=-2147483648"));
  EXPECT_TRUE(readSettings().contains("Top=2147483647"));
  clearSettings();
}

TEST(SettingsConcurrency, SixteenWritersAtOnceLeaveOneWritersPair) {
  clearSettings();
  const QString go = configRoot() + QStringLiteral("/go");
  QFile::remove(go);
  std::vector<std::unique_ptr<QProcess>> writers;
  for (int n = 0; n < 16; ++n) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(PLACEMENT_HELPER), {QStringLiteral("write"), QString::number(n), go});
    ASSERT_TRUE(p->waitForStarted());
    writers.push_back(std::move(p));
  }
  QTest::qWait(300);  // let every writer reach its wait
  QFile(go).open(QIODevice::WriteOnly);
  for (auto& p : writers) {
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitCode(), 0);
  }
  QFile::remove(go);
  const QStringList read = readInAnotherProcess().split(u' ');
  ASSERT_EQ(read.size(), 2);
  bool leftOk = false, topOk = false;
  const int left = read[0].toInt(&leftOk), top = read[1].toInt(&topOk);
  ASSERT_TRUE(leftOk && topOk) << read.join(u' ').toStdString();
  EXPECT_GE(left, 100);
  EXPECT_LT(left, 116);
  EXPECT_EQ(top - left, 100) << "Left " << left << " and Top " << top << " from different writers";
  clearSettings();
}

}  // namespace
}  // namespace dovetta
