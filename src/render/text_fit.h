// SPDX-License-Identifier: MIT
#pragma once
// Fitting a line of text into a width by giving way in its font: the one
// rule the picture's legend, the About box's labels and the status bar share.

#include <QFont>
#include <QString>

namespace dovetta {

// How far a font may give way: the smallest size, in pixels (0 for the
// font's own size: never smaller), and the tightest letter spacing, in
// percent of the font's own (100: the letters never close up).
struct FitLimits {
  int smallestPixels = 0;
  int tightestSpacing = 100;
};

// The font in which the text fits the width, as large as it can stay and
// at that size as loosely spaced: at each size the letters close up a
// percent at a time before the size steps down. A font the text fits
// already comes back as it is; where the text never fits, the font comes
// back at both limits.
QFont fittedFont(const QFont& font, const QString& text, int width, FitLimits limits);

}  // namespace dovetta
