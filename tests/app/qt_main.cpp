// SPDX-License-Identifier: MIT
// The app tests run in one QApplication on the offscreen platform, with the
// settings kept in a temporary XDG_CONFIG_HOME.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char* argv[]) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();  // test discovery needs no display
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
#ifdef DOVETTA_TEST_SCALE_FACTOR
  qputenv("QT_SCALE_FACTOR", DOVETTA_TEST_SCALE_FACTOR);
#endif
#ifdef DOVETTA_TEST_FONTCONFIG_FILE
  qputenv("FONTCONFIG_FILE", DOVETTA_TEST_FONTCONFIG_FILE);
#endif
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
