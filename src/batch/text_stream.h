// SPDX-License-Identifier: MIT
#pragma once
// Text converted as it is read: in chunks cut where no rule of the
// converter reaches across, each converted by the core and passed on at
// once, so that memory stays the same whatever the input's size.
//
// The encoding is the whole file's, as a conversion of the file in one
// piece would read it: UTF-16 by its byte-order mark, transcoded; a UTF-8
// mark dropped; UTF-8 where every byte of the file is, else Windows-1252.
// A regular file is checked whole first; a pipe or device cannot be, so
// there an invalid byte after UTF-8 letters is an error rather than a
// different reading.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "convert/spionic.h"
#include "io/file_name.h"

namespace dovetta::batch {

class TextSink {
 public:
  virtual ~TextSink() = default;
  // Returns an error line, or nothing; an error stops the conversion.
  virtual QString write(std::string_view utf8) = 0;
  // Line and column counted in the whole input; notes too.
  virtual void warning(const convert::Warning& w) = 0;
};

struct TextOutcome {
  QString error;        // of the input: the reason alone, without the file's name
  QString outputError;  // of the sink, as it gave it
  std::size_t warnings = 0;
  std::size_t notes = 0;
  bool readAsWindows1252 = false;
  bool changed = false;  // the output differs from the input: it held SPIonic text
};

// "-" is standard input; `alreadyRead`, bytes taken from its pipe to look
// at, is read first.
// With `expected`, the file a folder listed: see io::openRegularToRead.
TextOutcome convertText(const QString& path, TextSink& sink, std::string alreadyRead = {}, const convert::Options& options = {},
                        const std::optional<io::FileId>& expected = std::nullopt);

}  // namespace dovetta::batch
