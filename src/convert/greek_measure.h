// SPDX-License-Identifier: MIT
#pragma once
// Whether a text reads as Greek typed in SPIonic, by its first bytes: a
// folder may hold English notes or German letters beside the Greek, and
// those are not to be turned into Greek letters.
//
// Typed Greek carries a breathing or an accent on nearly every word, and
// the font's mark keys follow the vowel they go on: "lo/goj", "e)n",
// "tou=". Prose in Latin letters almost never has a mark key after a vowel
// inside a word; where it has one at a word's end ("you!", "(see above)")
// it is a breathing, which Greek puts there only on a word of vowels alone
// ("h(", "ou)"), so only an accent ends a word as evidence. Against Greek
// count the words that no Greek word typed in the font is like: one that
// ends in a letter no Greek word ends in ("the", "und"; an elided word
// before its ' may; s counts as a final sigma, which some typed so), one with a mark key after a consonant ("and/or", other
// than the breathing of a rho), one that starts with marks before a small
// letter ("\"quoted\"", "/usr"), and one with bytes beyond ASCII ("für", or
// Greek already in Unicode).
//
// A text reads as Greek where at least half of its words carry a mark as
// Greek does and at most a quarter are unlike Greek. So a text of a few
// words reads as Greek where half of them carry marks and none is unlike
// Greek (of four words or more, one may be): "lo/goj" does, "hello" and
// "see you!" do not. A text with no word in Latin letters at all (empty,
// digits, Greek in Unicode) is neither: the caller decides.

#include <cstddef>
#include <string_view>

namespace dovetta::convert {

// How much of a file the measure needs: its first bytes, which a folder
// walk reads once anyway to tell the file's kind.
inline constexpr std::size_t kGreekMeasureBytes = 32 * 1024;

struct GreekMeasure {
  std::size_t words = 0;   // runs of letter and mark keys with a letter in them
  std::size_t marked = 0;  // of those, with a mark where Greek puts one
  std::size_t unlike = 0;  // of those, like no Greek word typed in the font
  // Whether the words read as SPIonic Greek; false where there are none.
  bool readsAsGreek() const;
};

// Measures `bytes`, UTF-8 or Windows-1252 (a UTF-16 text by its byte-order
// mark is read by its code units); only the first kGreekMeasureBytes count.
GreekMeasure measureGreek(std::string_view bytes);

}  // namespace dovetta::convert
