// SPDX-License-Identifier: MIT
// File names as bytes: every name survives the trip into a QString and
// back, UTF-8 reads as its characters, and what is not UTF-8 is shown
// escaped.
#include <gtest/gtest.h>

#include <random>

#include "io/file_name.h"

namespace dovetta::io {
namespace {

TEST(FileName, BytesThatAreNotUtf8AreKeptAndShownEscaped) {
  const struct {
    QByteArray bytes;
    const char* shown;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82.txt", "λόγος.txt"},
      {"Pr\xE9" "face.txt", "Pr\\xE9face.txt"},                     // Latin-1
      {"\xC0\xAF", "\\xC0\\xAF"},                                   // an overlong slash
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                          // a surrogate written as UTF-8
      {"a\xCE", "a\\xCE"},                                          // a character cut short
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},                 // past U+10FFFF
      {"\xF0\x9D\x90\x80\xFF", "\xF0\x9D\x90\x80\\xFF"},            // a pair, then a stray byte
  };
  for (const auto& c : cases) {
    const QString name = nameFromBytes(c.bytes);
    EXPECT_EQ(nameBytes(name), c.bytes) << c.shown;
    EXPECT_EQ(shownName(name), QString::fromUtf8(c.shown));
  }
  EXPECT_EQ(nameFromBytes("\xCE\xBB"), QStringLiteral("λ")) << "UTF-8 is its characters, to compare and cut";
}

TEST(FileName, AnyBytesMakeTheRoundTrip) {
  std::mt19937 rng(29);
  for (int i = 0; i < 2000; ++i) {
    QByteArray bytes;
    for (std::size_t n = rng() % 24; n > 0; --n) bytes += static_cast<char>(rng() % 3 == 0 ? 0x80 + rng() % 0x80 : 1 + rng() % 0xFF);
    ASSERT_EQ(nameBytes(nameFromBytes(bytes)), bytes) << bytes.toHex().toStdString();
  }
}

// A drop gives file URLs; a name's bytes that are not UTF-8 come back as
// they are on disk, and what is not a local file is left out.
TEST(FileName, DroppedUrlsKeepTheBytesOfTheirNames) {
  const QStringList files = localFiles({QUrl(QStringLiteral("file:///tmp/Th%E8se.docx")), QUrl(QStringLiteral("file:///tmp/a%20b/%CE%BB.txt")),
                                        QUrl(QStringLiteral("https://example.org/x.docx"))});
  ASSERT_EQ(files.size(), 2);
  EXPECT_EQ(nameBytes(files[0]), QByteArray("/tmp/Th\xE8se.docx"));
  EXPECT_EQ(files[1], QStringLiteral("/tmp/a b/λ.txt"));
}

}  // namespace
}  // namespace dovetta::io
