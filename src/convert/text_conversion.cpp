// SPDX-License-Identifier: MIT
#include "convert/text_conversion.h"

#include "convert/to_spionic.h"

namespace dovetta::convert {

// Picks the converter from the options, testing toSpionic first so that it wins over `from`;
// convert() must test in the same order, or text would be cut by one converter's rule and read by
// another's.
std::size_t TextConversion::cutPoint(std::string_view text) const {
  if (options_.toSpionic) return toSpionicCutPoint(text);
  if (options_.from == Scheme::betaCode) return betaCodeCutPoint(text);
  return convert::cutPoint(text);
}

void TextConversion::convert(std::string_view bytes, Converted& into) {
  if (options_.toSpionic) {
    toSpionicBytes(bytes, into);
  } else if (options_.from == Scheme::betaCode) {
    betaCode_.convert(bytes, into);
  } else {
    fromSpionicBytes(bytes, into, options_);
  }
}

}  // namespace dovetta::convert
