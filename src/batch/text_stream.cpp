// SPDX-License-Identifier: MIT
#include "batch/text_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


#include "convert/text_conversion.h"
#include "convert/unicode.h"
#include "font/font_map.h"
#include "io/file_name.h"

namespace dovetta::batch {
namespace {

using convert::Converted;

// How much text one call of the core gets. Small enough that a chunk of
// nothing but warnings (NULs) stays a few MiB in the core's results.
constexpr std::size_t kChunk = 64 * 1024;
// A line is cut where no rule reaches across; a stretch of marks and
// carriers has no such place, and this is as long as one may grow.
constexpr std::size_t kLongestUncut = 16 * 1024 * 1024;


bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Line ends in `s`, eight bytes at a time: a byte of x is zero where s has
// '\n'; the sum sets the high bit of each byte that is not, and the
// multiplication adds those bits up in the top byte.
std::size_t countLineEnds(std::string_view s) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL, kNewlines = 0x0A0A0A0A0A0A0A0AULL;
  std::size_t n = 0, i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    const std::uint64_t x = word ^ kNewlines;
    const std::uint64_t nonzero = ((((x & kLow7) + kLow7) | x) & ~kLow7) >> 7;
    n += 8 - static_cast<std::size_t>((nonzero * 0x0101010101010101ULL) >> 56);
  }
  for (; i < s.size(); ++i) n += s[i] == '\n';
  return n;
}


int clamped(long long n);

enum class Encoding { utf8, windows1252, undecided, utf16le, utf16be };

class Reader {
 public:
  explicit Reader(int fd) : fd_(fd) {}

  // Raw bytes; 0 at the end; -1 with errno.
  ssize_t read(char* data, std::size_t size) {
    if (!pushedBack_.empty()) {
      const std::size_t n = std::min(size, pushedBack_.size());
      std::memcpy(data, pushedBack_.data(), n);
      pushedBack_.erase(0, n);
      return static_cast<ssize_t>(n);
    }
    for (;;) {
      const ssize_t n = ::read(fd_, data, size);
      if (n >= 0 || errno != EINTR) return n;
    }
  }
  void pushBack(std::string bytes) { pushedBack_ = std::move(bytes) + pushedBack_; }

 private:
  int fd_;
  std::string pushedBack_;
};

// UTF-16 into UTF-8, across reads: a byte or a high surrogate may wait for
// the next. What is no UTF-16 becomes U+FFFD, which the converter then
// passes on with a warning.
class Utf16Decoder {
 public:
  explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}

  void decode(const char* data, std::size_t size, std::string& out) {
    for (std::size_t i = 0; i < size; ++i) {
      const auto b = static_cast<unsigned char>(data[i]);
      if (odd_ < 0) {
        odd_ = b;
        continue;
      }
      const char16_t unit = bigEndian_ ? static_cast<char16_t>(odd_ << 8 | b) : static_cast<char16_t>(b << 8 | odd_);
      odd_ = -1;
      unitOut(unit, out);
    }
  }
  void finish(std::string& out) {
    if (high_ || odd_ >= 0) unicode::appendUtf8(out, U'\uFFFD');
    high_ = 0;
    odd_ = -1;
  }

 private:
  void unitOut(char16_t unit, std::string& out) {
    if (unit >= 0xDC00 && unit <= 0xDFFF && high_) {
      unicode::appendUtf8(out, 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (unit - 0xDC00));
      high_ = 0;
      return;
    }
    if (high_) unicode::appendUtf8(out, U'\uFFFD');
    high_ = 0;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_ = unit;
      return;
    }
    unicode::appendUtf8(out, unit >= 0xDC00 && unit <= 0xDFFF ? U'\uFFFD' : static_cast<char32_t>(unit));
  }

  bool bigEndian_;
  int odd_ = -1;
  char16_t high_ = 0;
};

class StreamConversion {
 public:
  StreamConversion(int fd, bool regular, TextSink& sink, std::string alreadyRead, const convert::Options& options)
      : reader_(fd), fd_(fd), regular_(regular), sink_(sink), conversion_(options) {
    reader_.pushBack(std::move(alreadyRead));
  }

  TextOutcome run() {
    if (!start()) return std::move(outcome_);
    std::string pending;
    std::vector<char> raw(kChunk);
    bool atEnd = false;
    const auto readMore = [&] {
      const ssize_t n = reader_.read(raw.data(), raw.size());
      if (n < 0) return false;
      if (n == 0) {
        atEnd = true;
        if (utf16_) utf16_->finish(pending);
      } else if (utf16_) {
        utf16_->decode(raw.data(), static_cast<std::size_t>(n), pending);
      } else {
        pending.append(raw.data(), static_cast<std::size_t>(n));
      }
      return true;
    };
    // Where no place to cut was found, the next look waits until the
    // pending text has doubled, so that a long stretch is searched a
    // bounded number of times over: linear, not quadratic.
    std::size_t wanted = kChunk;
    for (;;) {
      while (!atEnd && pending.size() < wanted)
        if (!readMore()) return failed(io::systemReason(errno));
      if (atEnd && pending.empty()) break;
      const std::size_t cut = atEnd ? pending.size() : conversion_.cutPoint(pending);
      if (cut == 0) {
        if (pending.size() >= kLongestUncut)
          return failed(QStringLiteral("line %1: more than 16 MiB with no place where the text can be cut (no line end, "
                                       "blank or sign, and marks or 7s between all its letters); break the line")
                            .arg(line_));
        wanted = std::min(2 * pending.size(), kLongestUncut);
        continue;
      }
      if (!convert(std::string_view(pending).substr(0, cut))) break;
      pending.erase(0, cut);
      wanted = kChunk;
    }
    return std::move(outcome_);
  }

 private:
  TextOutcome failed(const QString& error) {
    outcome_.error = error;
    return std::move(outcome_);
  }

  // The byte-order mark, and for a regular file the reading of its bytes.
  bool start() {
    begin_ = regular_ ? ::lseek(fd_, 0, SEEK_CUR) : 0;
    char head[3];
    std::size_t got = 0;
    while (got < sizeof head) {
      const ssize_t n = reader_.read(head + got, sizeof head - got);
      if (n < 0) {
        outcome_.error = io::systemReason(errno);
        return false;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    const std::string_view h(head, got);
    std::size_t mark = 0;
    if (h.starts_with("\xFF\xFE")) {
      utf16_.emplace(false);
      mark = 2;
    } else if (h.starts_with("\xFE\xFF")) {
      utf16_.emplace(true);
      mark = 2;
    } else if (h.starts_with("\xEF\xBB\xBF")) {
      mark = 3;
    }
    if (utf16_) {
      encoding_ = Encoding::utf8;
    } else if (regular_) {
      // Read the whole file once to tell UTF-8 from Windows-1252, then
      // again from just after the mark.
      bool valid = true;
      std::vector<unsigned char> buffer(kChunk);
      std::size_t kept = got - mark;
      std::memcpy(buffer.data(), head + mark, kept);
      for (;;) {
        const ssize_t n = reader_.read(reinterpret_cast<char*>(buffer.data()) + kept, buffer.size() - kept);
        if (n < 0) {
          outcome_.error = io::systemReason(errno);
          return false;
        }
        const std::size_t size = kept + static_cast<std::size_t>(n);
        bool ok = true;
        const std::size_t whole = unicode::validUtf8Prefix(reinterpret_cast<const char*>(buffer.data()), size, ok);
        if (!ok || (n == 0 && whole < size)) {
          valid = false;
          break;
        }
        if (n == 0) break;
        kept = size - whole;
        std::memmove(buffer.data(), buffer.data() + whole, kept);
      }
      if (::lseek(fd_, begin_ + static_cast<off_t>(mark), SEEK_SET) < 0) {
        outcome_.error = io::systemReason(errno);
        return false;
      }
      encoding_ = valid ? Encoding::utf8 : Encoding::windows1252;
      outcome_.readAsWindows1252 = !valid;
      return true;
    } else {
      encoding_ = Encoding::undecided;
    }
    reader_.pushBack(std::string(head + mark, got - mark));
    return true;
  }

  bool convert(std::string_view chunk) {
    std::string transcoded;
    if (encoding_ == Encoding::windows1252) {
      transcoded = unicode::encodeUtf8(unicode::decodeWindows1252(chunk));
      chunk = transcoded;
    }
    conversion_.convert(chunk, converted_);
    const Converted& c = converted_;
    if (c.readAsWindows1252) {
      if (encoding_ == Encoding::utf8) {
        outcome_.error = QStringLiteral("changed while it was read");
        return false;
      }
      if (sawNonAscii_) {
        // Read whole, the earlier UTF-8 would have been Windows-1252 too;
        // it has been written already.
        outcome_.error = QStringLiteral("line %1: bytes that are not UTF-8 after UTF-8 text; save it in one encoding").arg(line_);
        return false;
      }
      encoding_ = Encoding::windows1252;
      outcome_.readAsWindows1252 = true;
    } else if (encoding_ == Encoding::undecided) {
      sawNonAscii_ = sawNonAscii_ || std::any_of(chunk.begin(), chunk.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
    }
    std::string_view text = chunk;
    if (c.readAsWindows1252) {  // the core read it so; count the characters as it did
      transcoded = unicode::encodeUtf8(unicode::decodeWindows1252(chunk));
      text = transcoded;
    }

    for (const convert::Warning& w : c.warnings)
      sink_.warning({clamped(w.line + line_ - 1), w.line == 1 ? clamped(w.column + column_ - 1) : w.column, w.message, w.note});
    outcome_.warnings += c.warningCount;
    outcome_.notes += c.noteCount;
    outcome_.changed = outcome_.changed || c.text != text;
    if (QString error = sink_.write(c.text); !error.isEmpty()) {
      outcome_.outputError = error;
      return false;
    }

    // Where the next chunk starts, in lines and characters.
    const auto lineEnds = static_cast<long long>(countLineEnds(text));
    const std::size_t lineStart = lineEnds > 0 ? text.rfind('\n') + 1 : 0;
    const auto characters = std::count_if(text.begin() + static_cast<std::ptrdiff_t>(lineStart), text.end(),
                                          [](char b) { return !continuation(static_cast<unsigned char>(b)); });
    line_ += lineEnds;
    column_ = (lineEnds > 0 ? 1 : column_) + characters;
    return true;
  }

  Reader reader_;
  int fd_;
  bool regular_;
  TextSink& sink_;
  convert::TextConversion conversion_;
  TextOutcome outcome_;
  Converted converted_;  // its buffers serve every chunk
  Encoding encoding_ = Encoding::undecided;
  std::optional<Utf16Decoder> utf16_;
  bool sawNonAscii_ = false;
  long long line_ = 1, column_ = 1;  // where the next chunk starts
  off_t begin_ = 0;                  // of standard input, which need not be at 0
};

int clamped(long long n) { return static_cast<int>(std::min<long long>(n, std::numeric_limits<int>::max())); }

}  // namespace

TextOutcome convertText(const QString& path, TextSink& sink, std::string alreadyRead, const convert::Options& options,
                        const std::optional<io::FileId>& expected) {
  const bool stdinput = path == u"-";
  int fd = STDIN_FILENO;
  if (!stdinput) {
    QString error;
    fd = expected ? io::openRegularToRead(path, error, expected) : io::openToRead(path);
    if (fd < 0) {
      TextOutcome failed;
      failed.error = expected ? error : io::systemReason(errno);
      return failed;
    }
  }
  struct stat st {};
  TextOutcome outcome;
  if (::fstat(fd, &st) != 0) {
    outcome.error = io::systemReason(errno);
  } else if (S_ISDIR(st.st_mode)) {
    outcome.error = QStringLiteral("is a directory");
  } else {
    outcome = StreamConversion(fd, S_ISREG(st.st_mode), sink, std::move(alreadyRead), options).run();
  }
  if (!stdinput) ::close(fd);
  return outcome;
}

}  // namespace dovetta::batch
