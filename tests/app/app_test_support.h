// SPDX-License-Identifier: MIT
#pragma once
// Helpers for the app tests: the settings file, error boxes, mouse events,
// and a window that is shown.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "app/form1.h"
#include "app/picture_widget.h"
#include "core_support.h"

namespace dovetta::test {

inline QString configRoot() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }
inline QString settingsDir() { return configRoot() + QStringLiteral("/Marnholt"); }
inline QString settingsFile() { return settingsDir() + QStringLiteral("/Dovetta.conf"); }

// Removes whatever stands where the settings live, file or folder.
inline void clearSettings() {
  const QFileInfo info(settingsDir());
  if (info.isDir())
    QDir(settingsDir()).removeRecursively();
  else if (info.exists())
    QFile::remove(settingsDir());
}

inline void writeSettings(const QByteArray& content) {
  clearSettings();
  QDir().mkpath(settingsDir());
  QFile f(settingsFile());
  f.open(QIODevice::WriteOnly);
  f.write(content);
}

inline QByteArray readSettings() {
  QFile f(settingsFile());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Accepts every message box that opens while it lives, and keeps their
// titles and texts.
class ErrorBoxes {
 public:
  ErrorBoxes() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible()) {
          shown.append(box->windowTitle() + QStringLiteral(": ") + box->text());
          details.append(box->informativeText());
          box->accept();
        }
      }
    });
    timer_.start();
  }
  QStringList shown;
  QStringList details;  // each box's informative text

 private:
  QTimer timer_;
};

constexpr QPoint qpoint(Point p) { return {p.x, p.y}; }

inline void sendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
inline void mouseMove(QWidget* w, QPoint p, Qt::MouseButtons held = Qt::NoButton) {
  sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, held);
}
inline void mousePress(QWidget* w, QPoint p, Qt::MouseButton b) { sendMouse(w, QEvent::MouseButtonPress, p, b, b); }
inline void mouseRelease(QWidget* w, QPoint p, Qt::MouseButton b) {
  sendMouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}
inline void mouseMove(QWidget* w, Point p, Qt::MouseButtons held = Qt::NoButton) { mouseMove(w, qpoint(p), held); }
inline void mousePress(QWidget* w, Point p, Qt::MouseButton b) { mousePress(w, qpoint(p), b); }
inline void mouseRelease(QWidget* w, Point p, Qt::MouseButton b) { mouseRelease(w, qpoint(p), b); }

// The main window, shown and exposed, with no settings: it opens at 0, 0.
class ShownForm : public testing::Test {
 protected:
  void SetUp() override {
    clearSettings();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();  // what waits for the first paint
    picture = form.pictureWidget();
  }
  const Element& el(const char* name) { return *form.keyboard().picture.find(name); }

  TForm1 form;
  QWidget* picture = nullptr;
};

}  // namespace dovetta::test
