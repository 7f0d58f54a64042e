// SPDX-License-Identifier: MIT
// The keyboard that types Unicode on SPIonic's keys, typed on through
// Keyman Core: once a word is ended, the text is what the converter gives
// for the same keys, whatever order the marks were typed in.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "convert/spionic.h"
#include "convert/unicode.h"
#include "font/font_map.h"
#include "typing/spionic_keys.h"
#include "typist.h"

namespace dovetta::typing {
namespace {

using Marks = std::uint16_t;

const std::vector<std::uint8_t>& keyboardFile() {
  static const std::vector<std::uint8_t> kmx = [] {
    Keyboard k = spionicKeyboard();
    k.name = u"SPIonic keys, Unicode Greek";
    k.version = u"1.0";
    k.languages = u"grc";
    return kmxFile(k);
  }();
  return kmx;
}

std::string converted(const std::string& keys) {
  return convert::fromSpionicBytes(keys, convert::Options{.asTyped = true}).text;
}

// Each key's marks, and the keys that give each set of marks.
struct Keys {
  Keys() {
    for (const font::FontCode& f : font::kFontCodes)
      if (f.kind == font::Kind::mark) byMarks[f.marks].push_back(f.code);
  }
  std::map<Marks, std::vector<char>> byMarks;
};
const Keys& keys() {
  static const Keys k;
  return k;
}

// The keys for a set of marks in a random order, one key a mark or, now
// and then, a key that gives two of them at once.
std::string markKeys(Marks marks, std::mt19937& rng) {
  std::vector<std::string> parts;
  for (const auto& [set, codes] : keys().byMarks) {
    if ((set & marks) != set || std::popcount(set) != 2 || rng() % 3) continue;
    parts.emplace_back(1, codes[rng() % codes.size()]);
    marks &= static_cast<Marks>(~set);
  }
  for (const auto& [set, codes] : keys().byMarks)
    if (std::popcount(set) == 1 && (marks & set)) parts.emplace_back(1, codes[rng() % codes.size()]);
  std::shuffle(parts.begin(), parts.end(), rng);
  std::string out;
  for (const std::string& p : parts) out += p;
  return out;
}

using font::kOverstrikes;

// Every letter of the font with every set of marks that Unicode writes as
// one character: the keys of its letter and its marks.
struct Repertoire {
  Repertoire() {
    for (const font::FontCode& f : font::kFontCodes) {
      if (f.kind != font::Kind::letter || !std::isalpha(static_cast<unsigned char>(f.code))) continue;
      for (unsigned m = 0; m < (1u << 10); ++m) {
        std::string spelled(1, f.code);
        for (const auto& [set, codes] : keys().byMarks)
          if (std::popcount(set) == 1 && (m & set)) spelled += codes.front();
        const std::string form = converted(spelled);
        const auto chars = std::count_if(form.begin(), form.end(), [](char b) { return (b & 0xC0) != 0x80; });
        if (chars == 1) letters.emplace(form, std::pair{f.code, static_cast<Marks>(m)});
      }
    }
  }
  std::map<std::string, std::pair<char, Marks>> letters;  // by the character
};
const Repertoire& repertoire() {
  static const Repertoire r;
  return r;
}

// One way of typing a letter: marks after a small letter; a capital's
// breathings and accents before it, or after it where no capital follows;
// its overstrikes after it.
std::string typed(char letter, Marks marks, bool capitalNext, std::mt19937& rng) {
  if (!std::isupper(static_cast<unsigned char>(letter))) return letter + markKeys(marks, rng);
  const Marks over = marks & kOverstrikes, rest = marks & static_cast<Marks>(~kOverstrikes);
  if (!capitalNext && rng() % 2) return letter + markKeys(marks, rng);
  return markKeys(rest, rng) + letter + markKeys(over, rng);
}

// Unicode Greek back to keys, typed in a random order; nothing for a word
// with a character the font cannot give.
std::string keysOf(const std::u32string& word, std::mt19937& rng) {
  std::string out;
  for (std::size_t i = 0; i < word.size(); ++i) {
    std::string c;
    unicode::appendUtf8(c, word[i]);
    const auto it = repertoire().letters.find(c);
    if (it == repertoire().letters.end()) {
      static const std::map<char32_t, char> signs = {{U',', ','}, {U'.', '.'}, {U';', ';'}, {U'\u00B7', ':'}, {U'\u2019', '\''}};
      const auto sign = signs.find(word[i]);
      if (sign == signs.end()) return {};
      out += sign->second;
      continue;
    }
    const bool capitalNext = i + 1 < word.size() && word[i + 1] >= U'\u0391' && word[i + 1] <= U'\u03A9';
    out += typed(it->second.first, it->second.second, capitalNext, rng);
  }
  return out;
}

class SpionicKeys : public testing::Test {
 protected:
  // Types `keys` on an empty line, then a blank; the text is then what
  // the converter gives for the same keys.
  // With `meant`, the keys typed mean those: Backspace took one back.
  void expectTypedAsConverted(const std::string& keys, const char* meant = nullptr) {
    typist_.clear();
    typist_.type(keys + " ");
    const std::string text = typist_.text(), expected = converted((meant ? std::string(meant) : keys) + " ");
    if (text != expected) {
      ++failures_;
      if (failures_ <= 20) ADD_FAILURE() << "typed \"" << keys << "\": " << text << " not " << expected;
    }
  }
  Typist typist_{keyboardFile()};
  int failures_ = 0;
};

TEST_F(SpionicKeys, KeymanLoadsTheKeyboard) { EXPECT_EQ(typist_.loaded(), KM_KBP_STATUS_OK); }

// The rules one by one: each row types its keys on an empty line, then a
// blank.
TEST_F(SpionicKeys, EachRuleOfTheConverterWhileTyping) {
  for (const char* keys : {
           "lo/goj", "h)ga/phsen", "tw=|", "a)/", "a/)", "w(=|", "w|=(", "a//",  // marks after small letters, twice
           ")/A", "A)/", "(Omhroj", "O(/mhroj", "A)xilh=oj",                     // breathings and accents of capitals
           "A)B", "A)b", "A); ", "A)7B", "A)7b",                                  // what comes after a capital's marks
           "A?", "A?B", "?A", "W|", "TW|I", "A|)",                                // overstrikes
           "70A", "7)A", "o(7)A", "o(7)b", "7)", ")", ") A", ";)A",              // the carrier, and marks alone
           "a;b:c'd-e,f.", "`Jv"}) {
    expectTypedAsConverted(keys);
  }
  // Caps Lock gives the capitals of the letter keys and leaves the rest.
  typist_.clear();
  typist_.type("lo/goj a)/ 7)a ", true);
  EXPECT_EQ(typist_.text(), converted("LO/GOJ A)/ 7)A "));
  // Backspace takes back a mark, the last in Unicode's order.
  for (const auto& [keys, meant] : std::initializer_list<std::pair<const char*, const char*>>{
           {"a/\b", "a"}, {"w(=|\b", "w(="}, {"a)/\b", "a)"}, {"A)\b", "A"}, {"A)/\b", "A)"}, {")/\b", ")"},
           {")\b", ""}, {"o(7)\b", "o(7"}, {"a/\bb", "ab"}})
    expectTypedAsConverted(keys, meant);
  EXPECT_EQ(failures_, 0);
}

// Every letter with every set of marks Unicode writes as one character, in
// six orders of typing its marks.
TEST_F(SpionicKeys, EveryLetterOfTheRepertoireInAnyOrder) {
  std::mt19937 rng(31);
  std::size_t typedCount = 0;
  for (const auto& [form, letter] : repertoire().letters)
    for (int order = 0; order < 6; ++order, ++typedCount) expectTypedAsConverted(typed(letter.first, letter.second, false, rng));
  EXPECT_GT(repertoire().letters.size(), 250u);
  EXPECT_EQ(failures_, 0) << "of " << typedCount;
}

// Real Greek, typed word by word with the marks in random orders: the
// whole line reads as the converter gives it.
TEST_F(SpionicKeys, RealGreekTypedInRandomOrders) {
  const char* const lines[] = {
      "Ἐν ἀρχῇ ἦν ὁ λόγος, καὶ ὁ λόγος ἦν πρὸς τὸν θεόν, καὶ θεὸς ἦν ὁ λόγος.",
      "οὗτος ἦν ἐν ἀρχῇ πρὸς τὸν θεόν. πάντα δι’ αὐτοῦ ἐγένετο, καὶ χωρὶς αὐτοῦ ἐγένετο οὐδὲ ἕν ὃ γέγονεν.",
      "ἐν αὐτῷ ζωὴ ἦν, καὶ ἡ ζωὴ ἦν τὸ φῶς τῶν ἀνθρώπων· καὶ τὸ φῶς ἐν τῇ σκοτίᾳ φαίνει.",
      "Μῆνιν ἄειδε θεὰ Πηληϊάδεω Ἀχιλῆος οὐλομένην, ἣ μυρί’ Ἀχαιοῖς ἄλγε’ ἔθηκε,",
      "πολλὰς δ’ ἰφθίμους ψυχὰς Ἄϊδι προΐαψεν ἡρώων, αὐτοὺς δὲ ἑλώρια τεῦχε κύνεσσιν",
      "Ἄνδρα μοι ἔννεπε, Μοῦσα, πολύτροπον, ὃς μάλα πολλὰ πλάγχθη, ἐπεὶ Τροίης ἱερὸν πτολίεθρον ἔπερσεν·",
      "Κατέβην χθὲς εἰς Πειραιᾶ μετὰ Γλαύκωνος τοῦ Ἀρίστωνος προσευξόμενός τε τῇ θεῷ.",
      "Πάτερ ἡμῶν ὁ ἐν τοῖς οὐρανοῖς· ἁγιασθήτω τὸ ὄνομά σου· ἐλθέτω ἡ βασιλεία σου·",
      "Ὦ ἄνδρες Ἀθηναῖοι, ὅτι μὲν ὑμεῖς πεπόνθατε ὑπὸ τῶν ἐμῶν κατηγόρων, οὐκ οἶδα·",
      "Ῥόδος ᾠδή ᾄδω ᾗ ᾧ Ἦν Ὅτι Αἴας Εὐριπίδης Ἱππόλυτος",
  };
  std::mt19937 rng(29);
  std::size_t words = 0;
  for (int round = 0; round < 22; ++round)
    for (const char* line : lines) {
      std::istringstream in(line);
      std::string keysOfLine;
      for (std::string word; in >> word;) {
        const std::string k = keysOf(unicode::decodeUtf8(word).value(), rng);
        ASSERT_FALSE(k.empty()) << word << " has a character the font cannot give";
        keysOfLine += (keysOfLine.empty() ? "" : " ") + k;
        ++words;
      }
      expectTypedAsConverted(keysOfLine);
    }
  EXPECT_GT(words, 3000u);
  EXPECT_EQ(failures_, 0);
}

}  // namespace
}  // namespace dovetta::typing
