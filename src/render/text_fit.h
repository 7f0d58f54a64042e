// SPDX-License-Identifier: MIT
#pragma once
// Fitting a line of text into a width by giving way in its font: the one
// rule the picture's legend, the About box's labels and the status bar share.

#include <QFont>
#include <QRect>
#include <QSize>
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

// The ink of a line of text as the raster engine draws it, with the font's
// own antialiasing or none: its bounds at one and at two device pixels a
// pixel, the top-left of the line at 0, 0, the faintest edge included; and,
// if asked, how many separate pieces its solid part (pixels at least half
// covered) falls into. Empty bounds for a blank text.
struct TextInk {
  QRect bounds;
  int pieces = 0;
};
TextInk textInk(const QFont& font, const QString& text, bool countPieces = true);

// The font in which the text's ink fits the room, whole: at each size the
// letters close up a percent at a time, as far as the limit and never so
// far that two letters that stood apart touch, before the size steps
// down. Where the text never fits, the font comes back at the smallest size.
// The ink's bounds in the font that comes back go to `ink`.
QFont fittedInk(const QFont& font, const QString& text, QSize room, FitLimits limits, QRect* ink = nullptr);

}  // namespace dovetta
