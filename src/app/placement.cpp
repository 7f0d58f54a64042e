#include "app/placement.h"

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
  const QRect rect(stored, frame);
  for (const QRect& screen : screens)
    if (screen.intersects(rect)) return stored;
  return primary.topLeft();
}

QPoint reachablePosition(QPoint stored, QSize frame) {
  QList<QRect> screens;
  for (const QScreen* s : QGuiApplication::screens()) screens.append(s->geometry());
  const QScreen* primary = QGuiApplication::primaryScreen();
  return reachablePosition(stored, frame, screens, primary ? primary->geometry() : QRect());
}

}  // namespace dovetta
