// SPDX-License-Identifier: MIT
#pragma once
// The main window's remembered position: the top-left corner of its frame,
// read when the window is made and written when it closes (the values and
// where they are kept: position_store.h).

#include <optional>

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace dovetta {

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

// The frame to test a position with. Before the window is shown Qt knows
// nothing of its decoration, and a test of the client area alone would move
// a window whose title bar is still on a screen; until the margins are
// known, allow for the largest decoration a window manager draws.
QSize frameToTest(QSize client, std::optional<QMargins> knownMargins);

// What a close stores. A window that has not moved since it was placed
// stores the values read at the start, also where it was placed elsewhere
// because they left it on no screen: a run with a monitor unplugged keeps
// the place for the next run with it. A moved window stores where it went.
//
// At a fractional scale Qt rounds between the table's pixels and the
// screen's, and reports a window placed at the restored position a pixel
// away from it, so each close without a move would shift it. A position no
// further from where the window was placed than that rounding is taken for
// no move; at a whole scale nothing is rounded.
class KeptPosition {
 public:
  // The values read; the window is placed there unless placed() says otherwise.
  void read(QPoint p) { read_ = placed_ = p; }
  void placed(QPoint p) { placed_ = p; }
  QPoint placed() const { return placed_; }
  QPoint toStore(QPoint now, qreal scale) const;

 private:
  QPoint read_, placed_;
};

}  // namespace dovetta
