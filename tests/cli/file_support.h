// SPDX-License-Identifier: MIT
#pragma once
// Files as the console tool's tests read, write and look at them.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace dovetta::test {

inline QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

inline void put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// The file's type and permissions, through links or of the link itself;
// 0 where there is nothing.
inline mode_t modeOf(const QString& path, bool follow = true) {
  struct stat st {};
  const QByteArray name = QFile::encodeName(path);
  if ((follow ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0) return 0;
  return st.st_mode;
}

}  // namespace dovetta::test
