// SPDX-License-Identifier: MIT
// Unicode Greek into SPIonic's keys: whatever the font can show comes back
// from its keys as it was, over the whole polytonic repertoire and random
// words; what it cannot show is passed on with a warning, never changed.
#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <random>
#include <string>

#include "convert/spionic.h"
#include "convert/to_spionic.h"
#include "convert/unicode.h"
#include "font/font_map.h"

namespace dovetta::convert {
namespace {

std::string nfc(char32_t c) {
  const std::u32string d = unicode::decomposedGreek(c);
  std::string out;
  unicode::appendComposedGreek(out, d.front(), std::u32string_view(d).substr(1));
  return out;
}

TEST(ToSpionic, TheWholeRepertoireComesBack) {
  int given = 0, refused = 0;
  for (const auto& [from, to] : {std::pair<char32_t, char32_t>{0x0370, 0x03FF}, {0x1F00, 0x1FFF}}) {
    for (char32_t c = from; c <= to; ++c) {
      std::string utf8;
      unicode::appendUtf8(utf8, c);
      const Converted keys = toSpionicBytes(utf8);
      if (keysOf(std::u32string(1, c)).front().keys.empty()) {
        // Passed on as it was, and said so.
        EXPECT_EQ(keys.text, utf8) << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(keys.warningCount, 1u) << std::hex << static_cast<unsigned>(c);
        ++refused;
        continue;
      }
      ++given;
      EXPECT_EQ(keys.warningCount, 0u) << std::hex << static_cast<unsigned>(c);
      EXPECT_EQ(fromSpionicBytes(keys.text).text, nfc(c)) << std::hex << static_cast<unsigned>(c) << " as " << keys.text;
    }
  }
  std::cout << "characters the font gives: " << given << ", not: " << refused << "\n";
  EXPECT_GT(given, 250) << "the polytonic letters";
}

// Random words, as Greek is written: marks on vowels (breathings, accents,
// the dieresis on iota and upsilon, the iota subscript on alpha, eta and
// omega, macrons and dots below), a capital now and then, signs between.
TEST(ToSpionic, RandomWordsComeBack) {
  const std::u32string smalls = U"αβγδεζηθικλμνξοπρστυφχψω", vowels = U"αεηιουω";
  std::mt19937 rng(11);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  int words = 0, refusedWithAWarning = 0;
  for (int line = 0; line < 400; ++line) {
    std::string text;
    for (int w = 0; w < 8; ++w) {
      const bool capitalFirst = pick(4) == 0, capitalInside = pick(30) == 0;
      const std::size_t length = 1 + pick(9);
      for (std::size_t i = 0; i < length; ++i) {
        char32_t letter = smalls[pick(smalls.size())];
        if (i + 1 == length && letter == U'σ') letter = U'ς';
        // As a set: the converter writes marks in one order, macron and
        // dieresis first, as the font's marks follow a letter.
        std::uint16_t set = 0;
        if (vowels.find(letter) != std::u32string::npos) {
          if (i == 0 && pick(2)) set |= pick(2) ? font::kSmooth : font::kRough;
          if (pick(2)) set |= std::array{font::kAcute, font::kGrave, font::kCircumflex}[pick(3)];
          if ((letter == U'ι' || letter == U'υ') && i > 0 && pick(6) == 0) set |= font::kDieresis;
          if ((letter == U'α' || letter == U'η' || letter == U'ω') && pick(6) == 0) set |= font::kIotaSubscript;
          if (pick(20) == 0) set |= font::kMacron;
        }
        if (pick(30) == 0) set |= font::kDotBelow;
        std::u32string marks;
        for (const font::MarkOrder& m : font::markOrder())
          if (set & m.mark) marks += m.combining;
        if ((i == 0 && capitalFirst) || (i > 0 && capitalInside)) letter = letter == U'ς' ? U'Σ' : letter - 0x20;
        unicode::appendComposedGreek(text, letter, marks);
      }
      text += std::string(pick(5) == 0 ? ", " : pick(6) == 0 ? "\u00B7 " : " ");
      ++words;
    }
    text += "\n";
    const Converted keys = toSpionicBytes(text);
    if (keys.warningCount > 0) {
      ++refusedWithAWarning;  // a capital inside a word: said so, never silently changed
      continue;
    }
    ASSERT_EQ(fromSpionicBytes(keys.text).text, text) << keys.text << "\n" << text;
  }
  std::cout << words << " random words; lines with a word the keys cannot give: " << refusedWithAWarning << "\n";
  EXPECT_LT(refusedWithAWarning, 80);
}

TEST(ToSpionic, KeysInTheirOrderAndWhatCannotBeGiven) {
  struct Row {
    const char* unicode;
    const char* keys;
    std::size_t warnings;
  };
  const Row rows[] = {
      {"ᾧ Ἄ", "w(~| )&A", 0},
      {"ᾯ ᾨ Ϊ", "(~W| )W| I+", 0},                           // breathings before a capital, overstrikes after
      {"\u03B1\u0313\u0301 \u03B5\u0301", "a)& e/", 0},        // decomposed input; the narrow forms for ε
      {"ἀλλ’ ἐγώ; καλῶς· —", "a)ll' e0gw&; kalw~j: -", 0},
      {"“ἀεί” «ναί»", "“a)ei/” «nai/»", 0},                    // signs the converter passes quietly
      {"αἈ", "aA)", 0},                                         // a capital after a small letter takes its marks after it
      {"ἀἈΒ", "a)A)B", 1},                                      // which the next capital would take: said so
      {"a 1 ж ᾰ", "a 1 ж ᾰ", 4},                               // no key gives them
  };
  for (const Row& r : rows) {
    const Converted c = toSpionicBytes(r.unicode);
    EXPECT_EQ(c.text, r.keys) << r.unicode;
    EXPECT_EQ(c.warningCount, r.warnings) << r.unicode;
  }

  const std::vector<Keys> k = keysOf(U"ᾧ");
  ASSERT_EQ(k.size(), 1u);
  std::string named;
  for (const Key& key : k[0].keys) named += std::string(1, key.key) + ": " + key.name + "; ";
  EXPECT_EQ(named, "w: omega; (: rough breathing, wide; ~: circumflex, wide; |: iota subscript; ");
  EXPECT_EQ(keysOf(U"Ἄ")[0].keys.front().name, "smooth breathing, wide");
  EXPECT_EQ(keysOf(U"Ἄ")[0].keys.back().name, "capital alpha");
  EXPECT_TRUE(keysOf(U"ж")[0].keys.empty());
}

}  // namespace
}  // namespace dovetta::convert
