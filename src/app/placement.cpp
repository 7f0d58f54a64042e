#include "app/placement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QGuiApplication>
#include <QScreen>

#include "app/error_report.h"
#include "app/registry.h"

namespace dovetta {
namespace {

int readEdge(Registry& registry, const QString& name) {
  try {
    if (registry.ValueExists(name)) return registry.ReadInteger(name);
  } catch (const RegistryError& e) {
    HandleException(e);
  }
  return 0;
}

}  // namespace

QPoint readStoredPosition() {
  Registry registry;
  registry.OpenKey(QString::fromLatin1(kStartUpKey), true);
  const int left = readEdge(registry, QStringLiteral("Left"));
  const int top = readEdge(registry, QStringLiteral("Top"));
  registry.CloseKey();  // nothing staged, so nothing to fail
  return {left, top};
}

bool storePosition(QPoint frameTopLeft) {
  try {
    Registry registry;
    registry.OpenKey(QString::fromLatin1(kStartUpKey), true);
    registry.WriteInteger(QStringLiteral("Left"), frameTopLeft.x());
    registry.WriteInteger(QStringLiteral("Top"), frameTopLeft.y());
    registry.CloseKey();
    return true;
  } catch (const RegistryError& e) {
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
  if (scale <= 0 || std::floor(scale) == scale) return now;
  // One screen pixel, in the table's pixels, and at least one of those.
  const int rounding = std::max(1, static_cast<int>(std::ceil(1 / scale)));
  const QPoint off = now - restored_;
  return std::abs(off.x()) <= rounding && std::abs(off.y()) <= rounding ? restored_ : now;
}

QPoint reachablePosition(QPoint stored, QSize frame) {
  QList<QRect> screens;
  for (const QScreen* s : QGuiApplication::screens()) screens.append(s->geometry());
  const QScreen* primary = QGuiApplication::primaryScreen();
  return reachablePosition(stored, frame, screens, primary ? primary->geometry() : QRect());
}

}  // namespace dovetta
