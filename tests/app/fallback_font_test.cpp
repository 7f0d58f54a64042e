// SPDX-License-Identifier: MIT
// The window on a desktop without DejaVu, where a family the program names
// is missing: this binary runs with a fontconfig that lists only Liberation.
#include <gtest/gtest.h>

#include <string>

#include <QFontDatabase>
#include <QFontInfo>

#include "label_ink.h"
#include "render/glyph_outlines.h"

namespace dovetta {
namespace {

using namespace dovetta::test;

class FallbackFont : public testing::Test {
 protected:
  void SetUp() override {
    if (!QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
      GTEST_SKIP() << "Liberation is not installed (./dev test installs fonts-liberation2)";
    ASSERT_FALSE(QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans"))) << "the fixture lists DejaVu";
  }
};

// The font that stands in is proportional: no spacing would fit the legend
// in a monospaced one, which is what this desktop's sans-serif gives first.
TEST_F(FallbackFont, AProportionalSansSerifStandsIn) {
  EXPECT_FALSE(QFontInfo(standInFont(11)).fixedPitch()) << QFontInfo(standInFont(11)).family().toStdString();
}

// The stand-in fonts' other metrics notwithstanding.
TEST_F(FallbackFont, EveryLabelsInkStaysInsideItsBox) { expectEveryLabelsInkInsideItsBox(); }

}  // namespace
}  // namespace dovetta
