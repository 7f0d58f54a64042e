// SPDX-License-Identifier: MIT
#include "app/placement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QGuiApplication>
#include <QScreen>

#include "app/error_report.h"
#include "app/position_store.h"

namespace dovetta {
namespace {

// An unreadable value is reported and counts as 0, as a missing one does.
int edge(const StoredValue& stored) {
  if (stored.error) HandleException(StoreError(*stored.error), nullptr, stored.where.value_or(std::string()));
  return stored.value.value_or(0);
}

}  // namespace

QPoint readStoredPosition() {
  const StoredPosition stored = readPosition();
  const int left = edge(stored.left);
  return {left, edge(stored.top)};
}

bool storePosition(QPoint frameTopLeft) {
  try {
    writePosition(frameTopLeft.x(), frameTopLeft.y());
    return true;
  } catch (const StoreError& e) {
    HandleException(e);
    return false;
  }
}

QPoint reachablePosition(QPoint stored, QSize frame, const QList<QRect>& screens, QRect primary) {
  // In 64 bits: a stored edge near the 32-bit bounds would wrap QRect's
  // right and bottom edges round to the other side.
  const qint64 left = stored.x(), top = stored.y();
  const qint64 right = left + frame.width(), bottom = top + frame.height();
  for (const QRect& s : screens) {
    const qint64 sl = s.x(), st = s.y(), sr = sl + s.width(), sb = st + s.height();
    if (left < sr && sl < right && top < sb && st < bottom) return stored;
  }
  return primary.topLeft();
}

QSize frameToTest(QSize client, std::optional<QMargins> knownMargins) {
  // A tall title bar and thick borders, as some themes draw at 200 %.
  constexpr QMargins kLargestDecoration(8, 48, 8, 8);
  return client.grownBy(knownMargins.value_or(kLargestDecoration));
}

QPoint KeptPosition::toStore(QPoint now, qreal scale) const {
  // One screen pixel, in the table's pixels, and at least one of those.
  const bool whole = scale <= 0 || std::floor(scale) == scale;
  const int rounding = whole ? 0 : std::max(1, static_cast<int>(std::ceil(1 / scale)));
  const QPoint off = now - placed_;
  return std::abs(off.x()) <= rounding && std::abs(off.y()) <= rounding ? read_ : now;
}

QPoint reachablePosition(QPoint stored, QSize frame) {
  QList<QRect> screens;
  for (const QScreen* s : QGuiApplication::screens()) screens.append(s->geometry());
  const QScreen* primary = QGuiApplication::primaryScreen();
  return reachablePosition(stored, frame, screens, primary ? primary->geometry() : QRect());
}

}  // namespace dovetta
