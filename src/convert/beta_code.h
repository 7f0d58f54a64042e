// SPDX-License-Identifier: MIT
#pragma once
// Beta Code, the ASCII encoding of the TLG and Perseus corpora, into
// Unicode polytonic Greek. It shares SPIonic's letters but not its marks'
// rules:
// - a capital is * with its breathings and accents between the * and the
//   letter (*)/A is Ἄ); the iota subscript, the dieresis and any mark may
//   follow the letter too (*W| is ᾨ);
// - marks follow a small letter in any order: ) ( / \ = breathings and
//   accents, + the dieresis, | the iota subscript, ? the dot below;
// - upper- and lower-case letters are the same letter: TLG files are in
//   capitals, and only * makes a capital;
// - s is ς at the end of a word and σ elsewhere; s1, s2 and s3 are σ, ς
//   and the lunate ϲ whatever the place; j is no letter;
// - : is the raised dot, ; the question mark, ' the elision's apostrophe,
//   - the hyphen, _ the dash, # alone the numeral sign (as normalisation
//   form C writes them: U+00B7, U+003B, U+2019, U+2014, U+02B9);
// - & starts a stretch of Latin, passed on as it is, and $ ends it (each
//   with the number of a type style after it, or none);
// - numbered codes (#1, [2, %13 ...) give the characters the TLG manual
//   assigns them where this reader knows them; any other passes on as it
//   is, with a warning.
// No rule reaches across a line end but a stretch of Latin, which
// BetaCodeReader carries from one piece of text to the next.

#include <string_view>

#include "convert/spionic.h"

namespace dovetta::convert {

class BetaCodeReader {
 public:
  // Converts the next piece of a text (UTF-8, or Windows-1252 where it is
  // not), cut where betaCodeCutPoint() says.
  void convert(std::string_view bytes, Converted& into);

 private:
  bool latin_ = false;
};

// A whole text.
Converted fromBetaCode(std::string_view bytes);

// Where a Beta Code text may be cut so that its parts, read one after the
// other, give what the whole gives: after the last line end, else before a
// blank; 0 where there is no such place.
std::size_t betaCodeCutPoint(std::string_view text);

}  // namespace dovetta::convert
