// SPDX-License-Identifier: MIT
#pragma once
// What dovetta-glyph-outlines uses to write the C++ data it generates.

#include <cstdio>
#include <string>
#include <string_view>

#include <QFile>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include "render/glyph_outlines.h"

namespace dovetta::tools {

// The bytes as a C++ string literal's contents, each as \xHH.
inline std::string escaped(std::string_view bytes) {
  std::string out;
  char hex[5];
  for (unsigned char c : bytes) {
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
  }
  return out;
}

// Writes the source to `path`; 0, or 1 with a line on stderr naming the tool.
inline int writeSource(const char* tool, const char* path, const std::string& source) {
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(source.data(), static_cast<qint64>(source.size())) != static_cast<qint64>(source.size()) ||
      !file.flush()) {
    std::fprintf(stderr, "%s: cannot write %s\n", tool, path);
    return 1;
  }
  return 0;
}

// Whether the stand-ins' fonts are installed. A family that is missing is
// drawn from a fallback under its name, and what the build stores would
// not be what a desktop that has the family draws: the program then reads
// the fonts at run time instead.
inline bool standInFontsInstalled(const char* tool) {
  const QStringList families = QFontDatabase::families();
  for (const QFont& font : {standInFont(13), markFont()})
    if (!families.contains(font.family(), Qt::CaseInsensitive)) {
      std::fprintf(stderr, "%s: %s is not installed; the program will draw from the fonts it finds instead\n", tool,
                   font.family().toLocal8Bit().constData());
      return false;
    }
  return true;
}

}  // namespace dovetta::tools
