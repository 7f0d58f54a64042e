// A second process for the placement tests, with the settings of the
// XDG_CONFIG_HOME it inherits.
//   placement_helper write N GO   stores Left = 100 + N, Top = 200 + N through
//                                 the real placement code once GO exists
//   placement_helper read         prints what a start reads, value by value:
//                                 the number, "absent", or the error's text
#include <cstdio>

#include <QApplication>
#include <QFile>
#include <QThread>

#include "app/placement.h"
#include "app/position_store.h"

namespace {

QString describe(const dovetta::StoredValue& v) {
  if (v.error) return QString::fromStdString(*v.error);
  return v.value ? QString::number(*v.value) : QStringLiteral("absent");
}

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 4 && args[1] == u"write") {
    while (!QFile::exists(args[3])) QThread::usleep(200);
    return dovetta::storePosition(QPoint(100 + args[2].toInt(), 200 + args[2].toInt())) ? 0 : 1;
  }
  if (args.size() == 2 && args[1] == u"read") {
    const dovetta::StoredPosition p = dovetta::readPosition();
    const QString line = describe(p.left) + u' ' + describe(p.top);
    std::printf("%s\n", line.toLocal8Bit().constData());
    return 0;
  }
  std::fputs("usage: placement_helper write N GO | read\n", stderr);
  return 2;
}
