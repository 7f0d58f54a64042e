#pragma once
// The main window's remembered position: the top-left corner of its frame,
// stored as Left and Top under "Software\Marnholt\Dovetta\StartUp".

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace dovetta {

inline constexpr const char* kStartUpKey = "Software\\Marnholt\\Dovetta\\StartUp";

// Reads Left and Top; a missing value counts as 0. An unreadable value is
// reported, counts as 0, and the other value is still read.
QPoint readStoredPosition();

// Writes both values. A failure is reported once and nothing is retried.
// Returns whether they were stored.
bool storePosition(QPoint frameTopLeft);

// A stored position that leaves no part of the frame on any screen (a
// monitor since removed) gives the primary screen's top-left corner; any
// other position is used as it is.
QPoint reachablePosition(QPoint stored, QSize frame, const QList<QRect>& screens, QRect primary);

// The same for the screens connected now.
QPoint reachablePosition(QPoint stored, QSize frame);

}  // namespace dovetta
