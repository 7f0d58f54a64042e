// SPDX-License-Identifier: MIT
// Beta Code into Unicode: the rules in a table, then real lines typed both
// in Beta Code and in SPIonic, which must give the same Greek.
#include <gtest/gtest.h>

#include <string>

#include "convert/beta_code.h"
#include "convert/spionic.h"

namespace dovetta::convert {
namespace {

struct Case {
  const char* beta;
  const char* unicode;
  std::size_t warnings = 0;
};

TEST(BetaCode, EachRule) {
  const Case cases[] = {
      // Capitals: * with the breathings and accents before the letter, the
      // iota subscript after it.
      {"*)/A", "\u1F0C"}, {"*W|", "\u1FFC"}, {"*(=W|", "\u1FAF"}, {"*)EN", "\u1F18\u03BD"}, {"*A/", "\u0386"},
      // Small letters take their marks after them, in any order.
      {"w(=|", "\u1FA7"}, {"a)/", "\u1F04"}, {"a/)", "\u1F04"}, {"i+/", "\u0390"}, {"a?", "\u03B1\u0323"},
      // Sigma by its place, or by its number.
      {"lo/gos", "\u03BB\u03CC\u03B3\u03BF\u03C2"}, {"sofo/s,", "\u03C3\u03BF\u03C6\u03CC\u03C2,"},
      {"*s", "\u03A3"}, {"o(s1", "\u1F41\u03C3"}, {"s2a", "\u03C2\u03B1"}, {"s3", "\u03F2"}, {"*s3", "\u03F9"},
      {"pro\\s to\\n", "\u03C0\u03C1\u1F78\u03C2 \u03C4\u1F78\u03BD"},
      // Either case is the same letter; only * makes a capital.
      {"LO/GOS", "\u03BB\u03CC\u03B3\u03BF\u03C2"}, {"*LO/GOS", "\u039B\u03CC\u03B3\u03BF\u03C2"},
      // Punctuation, as normalisation form C writes it.
      {"a: b; g' d- e_ #", "\u03B1\u00B7 \u03B2; \u03B3\u2019 \u03B4- \u03B5\u2014 \u02B9"},
      // Latin between & and $, over line ends too.
      {"&Plato,\nRep.$ *pla/twn", "Plato,\nRep. \u03A0\u03BB\u03AC\u03C4\u03C9\u03BD"}, {"&1ab$1 ab", "ab \u03B1\u03B2"},
      // Numbered codes: those known, and the others passed on with a warning each.
      {"#1 #2 #3 #5", "\u03DF \u03DB \u03D9 \u03E1"}, {"[1a]1 [4b]4", "(\u03B1) \u27E6\u03B2\u27E7"},
      {"#99 %5 @1", "#99 %5 @1", 3},
      // What Beta Code does not write, never silently changed.
      {"j", "j", 1}, {"/ a", "\u00B4 \u03B1", 1}, {"* a", "* \u03B1", 1}, {"\xC3\xA9", "\u00E9", 1},
  };
  for (const Case& c : cases) {
    const Converted out = fromBetaCode(c.beta);
    EXPECT_EQ(out.text, c.unicode) << c.beta;
    EXPECT_EQ(out.warningCount, c.warnings) << c.beta;
  }
}

// Lines typed by the two conventions give one Greek text: the first verse
// of John, the first line of the Iliad, the opening of the Republic.
TEST(BetaCode, RealLinesAgreeWithSpionic) {
  struct Line {
    const char* beta;
    const char* spionic;
    const char* unicode;
  };
  const Line lines[] = {
      {"*)en a)rxh=| h)=n o( lo/gos, kai\\ o( lo/gos h)=n pro\\s to\\n qeo/n, kai\\ qeo\\s h)=n o( lo/gos.",
       ")En a)rxh=| h)=n o( lo/goj, kai\\ o( lo/goj h)=n pro\\j to\\n qeo/n, kai\\ qeo\\j h)=n o( lo/goj.",
       "Ἐν ἀρχῇ ἦν ὁ λόγος, καὶ ὁ λόγος ἦν πρὸς τὸν θεόν, καὶ θεὸς ἦν ὁ λόγος."},
      {"MH=NIN A)/EIDE QEA\\ *PHLHI+A/DEW *)AXILH=OS", "mh=nin a)/eide qea\\ Phlhi+a/dew )Axilh=oj",
       "μῆνιν ἄειδε θεὰ Πηληϊάδεω Ἀχιλῆος"},
      {"*kate/bhn xqe\\s ei)s *peiraia= meta\\ *glau/kwnos tou= *)ari/stwnos",
       "Kate/bhn xqe\\j ei)j Peiraia= meta\\ Glau/kwnoj tou= )Ari/stwnoj",
       "Κατέβην χθὲς εἰς Πειραιᾶ μετὰ Γλαύκωνος τοῦ Ἀρίστωνος"},
  };
  for (const Line& l : lines) {
    EXPECT_EQ(fromBetaCode(l.beta).text, l.unicode) << l.beta;
    EXPECT_EQ(fromSpionicBytes(l.spionic).text, l.unicode) << l.spionic;
  }
}

// Read in pieces cut where the reader says, a text gives what it gives
// whole, a stretch of Latin included.
TEST(BetaCode, PiecesReadAsTheWhole) {
  const std::string text = "*)en a)rxh=| &Latin, and more$ h)=n o( lo/gos\n&still$ lo/gos kai\\ s3 #2 [1a]1 ";
  const std::string whole = fromBetaCode(text).text;
  std::string rest = text, pieces;
  BetaCodeReader reader;
  Converted c;
  while (!rest.empty()) {
    std::size_t cut = betaCodeCutPoint(rest.substr(0, rest.size() / 2 + 1));
    if (cut == 0) cut = rest.size();
    reader.convert(rest.substr(0, cut), c);
    pieces += c.text;
    rest.erase(0, cut);
  }
  EXPECT_EQ(pieces, whole);
}

}  // namespace
}  // namespace dovetta::convert
