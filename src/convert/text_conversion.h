// SPDX-License-Identifier: MIT
#pragma once
// A text converted piece by piece, the way the options say: SPIonic or
// Beta Code into Unicode, or Unicode into SPIonic's keys. Each piece is cut
// where cutPoint() says, so that the pieces give what the whole gives.

#include <string_view>

#include "convert/beta_code.h"
#include "convert/spionic.h"

namespace dovetta::convert {

class TextConversion {
 public:
  explicit TextConversion(const Options& options) : options_(options) {}

  std::size_t cutPoint(std::string_view text) const;
  void convert(std::string_view bytes, Converted& into);

 private:
  Options options_;
  BetaCodeReader betaCode_;
};

}  // namespace dovetta::convert
