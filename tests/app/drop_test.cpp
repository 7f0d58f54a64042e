// SPDX-License-Identifier: MIT
// Documents dropped on the chart are handed to the converter window: the
// one found next to the program, else on the PATH, here a stand-in that
// writes down what it was given.
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "app_test_support.h"

namespace dovetta::test {
namespace {

class DropOnTheChart : public ShownForm {};

TEST_F(DropOnTheChart, DocumentsGoToTheConverterWindow) {
  QTemporaryDir bin;
  const QString given = bin.filePath("given");
  {
    QFile converter(bin.filePath("dovetta-convert"));
    ASSERT_TRUE(converter.open(QIODevice::WriteOnly));
    converter.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + given.toUtf8() + ".part' && mv '" + given.toUtf8() + ".part' '" +
                    given.toUtf8() + "'\n");
    converter.setPermissions(converter.permissions() | QFileDevice::ExeOwner);
  }
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.path().toUtf8() + ':' + path);

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/essay one.docx"), QUrl::fromLocalFile("/tmp/notes"), QUrl("https://example.org/x.docx")});
  const QPoint over = form.pictureWidget()->geometry().center();
  QDragEnterEvent enter(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  enter.ignore();
  QApplication::sendEvent(&form, &enter);
  EXPECT_TRUE(enter.isAccepted()) << "the chart takes files";
  EXPECT_TRUE(form.acceptDrops());
  QDropEvent dropped(QPointF(over), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &dropped);
  qputenv("PATH", path);

  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(given), 10000);
  QFile args(given);
  ASSERT_TRUE(args.open(QIODevice::ReadOnly));
  EXPECT_EQ(args.readAll(), "/tmp/essay one.docx\n/tmp/notes\n") << "local files only, each one argument";
}

}  // namespace
}  // namespace dovetta::test
