// SPDX-License-Identifier: MIT
// The one rule that fits a line of text into a width, measured in DejaVu
// Sans, the font the package depends on.
#include <gtest/gtest.h>

#include <string>

#include <QFontInfo>
#include <QFontMetrics>

#include "render/text_fit.h"

namespace dovetta {
namespace {

QFont dejaVu(int pixels, bool bold = false) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

int advance(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); }

QFont at(QFont font, int pixels, int spacing) {
  font.setPixelSize(pixels);
  font.setLetterSpacing(QFont::PercentageSpacing, spacing);
  return font;
}

int spacingOf(const QFont& font) {
  return font.letterSpacingType() == QFont::PercentageSpacing && font.letterSpacing() != 0
             ? static_cast<int>(font.letterSpacing())
             : 100;
}

// For widths from roomy to hopeless, with the limits of each caller (the
// legend closes up only, the status bar shrinks only, the About box does
// both): the text fits where the limits let it, the font keeps all it
// can, and it gives way no further than it must.
TEST(FittedFont, GivesWayAsLittleAsTheTextNeeds) {
  struct Case {
    const char* what;
    QFont font;
    const char* text;
    FitLimits limits;
  };
  const Case cases[] = {
      {"legend", dejaVu(11), "Diacritical marks in yellow are for narrow characters", {.tightestSpacing = 94}},
      {"status bar", dejaVu(12), "| 1 Key | smooth breathing + acute | narrow char", {.smallestPixels = 9}},
      {"About box", dejaVu(24, true), "Dovetta", {.smallestPixels = 8, .tightestSpacing = 94}},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const int own = advance(c.font, text);
    const int smallest = c.limits.smallestPixels > 0 ? c.limits.smallestPixels : c.font.pixelSize();
    for (int percent : {110, 100, 99, 96, 90, 80, 60, 30}) {
      const int width = own * percent / 100;
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(percent) + " % of its width");
      const QFont fitted = fittedFont(c.font, text, width, c.limits);
      const int pixels = fitted.pixelSize(), spacing = spacingOf(fitted);
      EXPECT_EQ(fitted.family(), c.font.family());
      EXPECT_EQ(fitted.bold(), c.font.bold());
      if (own <= width) {
        EXPECT_EQ(fitted, c.font) << "untouched";
        continue;
      }
      EXPECT_GE(pixels, smallest);
      EXPECT_LE(pixels, c.font.pixelSize());
      EXPECT_GE(spacing, c.limits.tightestSpacing);
      if (advance(fitted, text) > width) {
        EXPECT_EQ(pixels, smallest) << "too wide only at the limits";
        EXPECT_EQ(spacing, c.limits.tightestSpacing) << "too wide only at the limits";
        continue;
      }
      if (pixels < c.font.pixelSize()) {
        EXPECT_GT(advance(at(c.font, pixels + 1, c.limits.tightestSpacing), text), width) << "no smaller than it must";
      }
      if (spacing < 100) {
        EXPECT_GT(advance(at(c.font, pixels, spacing + 1), text), width) << "no tighter than it must";
      }
    }
  }
}

// The status bar's font comes from the desktop, often in points: it is
// fitted in pixels all the same.
TEST(FittedFont, AFontInPointsShrinksInPixels) {
  QFont points(QStringLiteral("DejaVu Sans"));
  points.setPointSize(14);
  const QString text = QStringLiteral("| 1 Key | smooth breathing + acute | narrow char");
  const int width = advance(points, text) * 3 / 4;
  const QFont fitted = fittedFont(points, text, width, {.smallestPixels = 9});
  EXPECT_LE(advance(fitted, text), width);
  EXPECT_LT(fitted.pixelSize(), QFontInfo(points).pixelSize());
  EXPECT_GE(fitted.pixelSize(), 9);
}

}  // namespace
}  // namespace dovetta
