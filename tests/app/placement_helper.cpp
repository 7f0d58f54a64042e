// SPDX-License-Identifier: MIT
// A second process for the placement tests, with the settings of the
// XDG_CONFIG_HOME it inherits.
//   placement_helper write N GO   stores Left = 100 + N, Top = 200 + N once GO
//                                 exists; a failure is printed, exit 1. While
//                                 it holds the writers' guard it prints
//                                 "stolen" where the guard file is no longer
//                                 the one it holds, and "overlap" where
//                                 another writer holds one at the same time
//   placement_helper read         prints what a start reads, value by value:
//                                 the number, "absent", or the error's text
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include "app/position_store.h"

namespace {

QString describe(const dovetta::StoredValue& v) {
  if (v.error) return QString::fromStdString(*v.error);
  return v.value ? QString::number(*v.value) : QStringLiteral("absent");
}

QByteArray guardPath, markerPath;

void checkGuard(int guard) {
  struct stat held {}, named {};
  const bool stolen = ::fstat(guard, &held) != 0 || ::stat(guardPath.constData(), &named) != 0 ||
                      held.st_dev != named.st_dev || held.st_ino != named.st_ino;
  const int marker = ::open(markerPath.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  const bool overlap = marker < 0;
  QThread::usleep(1000);  // time for a second holder to show
  if (marker >= 0) {
    ::close(marker);
    ::unlink(markerPath.constData());
  }
  if (stolen) std::puts("stolen");
  if (overlap) std::puts("overlap");
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 4 && args[1] == u"write") {
    guardPath = qgetenv("XDG_CONFIG_HOME") + "/Marnholt/Dovetta.conf.writer";
    markerPath = QFile::encodeName(args[3]) + ".held";
    dovetta::setGuardProbe(checkGuard);
    while (!QFile::exists(args[3])) QThread::usleep(200);
    try {
      dovetta::writePosition(100 + args[2].toInt(), 200 + args[2].toInt());
      return 0;
    } catch (const dovetta::StoreError& e) {
      std::printf("%s\n", e.what());
      return 1;
    }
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
