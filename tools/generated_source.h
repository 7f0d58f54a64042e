#pragma once
// What the build-time tools share to write the C++ data they generate.

#include <cstdio>
#include <string>
#include <string_view>

#include <QFile>
#include <QString>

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

}  // namespace dovetta::tools
