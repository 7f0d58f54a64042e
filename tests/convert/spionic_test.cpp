// SPDX-License-Identifier: MIT
// SPIonic text into Unicode: one row per input and expected result, grouped
// by what they try.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "convert/spionic.h"
#include "convert/unicode.h"
#include "font/font_map.h"

namespace dovetta::convert {
namespace {

struct Case {
  const char* spionic;
  const char* unicode;
};

template <std::size_t N>
void expectAll(const Case (&cases)[N], bool warningsExpected = false) {
  for (const Case& c : cases) {
    const Converted out = fromSpionicBytes(c.spionic);
    EXPECT_EQ(out.text, c.unicode) << c.spionic;
    if (!warningsExpected) {
      EXPECT_TRUE(out.warnings.empty()) << c.spionic;
    }
  }
}

TEST(Convert, EveryLetter) {
  const Case cases[] = {
      {"abgdezhqiklmncoprsjtufxywv",
       "\u03B1\u03B2\u03B3\u03B4\u03B5\u03B6\u03B7\u03B8\u03B9\u03BA\u03BB\u03BC\u03BD\u03BE\u03BF\u03C0"
       "\u03C1\u03C3\u03C2\u03C4\u03C5\u03C6\u03C7\u03C8\u03C9\u03DD"},
      {"ABGDEZHQIKLMNCOPRSTUFXYWV",
       "\u0391\u0392\u0393\u0394\u0395\u0396\u0397\u0398\u0399\u039A\u039B\u039C\u039D\u039E\u039F\u03A0"
       "\u03A1\u03A3\u03A4\u03A5\u03A6\u03A7\u03A8\u03A9\u03DC"},
      {"J", "\u03D8"},          // qoppa
      {"`", "\u03E1"},          // sampi
      {"los", "\u03BB\u03BF\u03C3"},  // s stays sigma at a word's end, as the font showed
  };
  expectAll(cases);
}

// Each mark key after a vowel, narrow and wide alike.
TEST(Convert, EveryMarkKeyOnAVowel) {
  const Case cases[] = {
      {"a1", "\u1F04"}, {"a!", "\u1F04"}, {"a2", "\u1F02"}, {"a@", "\u1F02"},
      {"a3", "\u1F05"}, {"a#", "\u1F05"}, {"a4", "\u1F03"}, {"a$", "\u1F03"},
      {"i5", "\u0390"}, {"i%", "\u0390"}, {"i6", "\u1FD2"}, {"i^", "\u1FD2"},
      {"a&", "\u03AC"}, {"a/", "\u03AC"}, {"a8", "\u03B1\u0305"},
      {"a9", "\u1F01"}, {"a(", "\u1F01"}, {"a0", "\u1F00"}, {"a)", "\u1F00"},
      {"a_", "\u1F70"}, {"a\\", "\u1F70"}, {"a=", "\u1FB6"}, {"a~", "\u1FB6"},
      {"i+", "\u03CA"}, {"i\"", "\u03CA"},
      {"a[", "\u1F07"}, {"a{", "\u1F07"}, {"a]", "\u1F06"}, {"a}", "\u1F06"},
      {"a|", "\u1FB3"}, {"a<", "\u1FB1"}, {"a>", "\u1FB1"}, {"a?", "\u03B1\u0323"},
      {"r(", "\u1FE5"},
  };
  expectAll(cases);
}

TEST(Convert, EachRuleOfAttachment) {
  const Case cases[] = {
      {"a)", "\u1F00"},               // to the small letter before
      {"0A", "\u1F08"},               // otherwise to the capital after
      {"A|", "\u1FBC"},               // otherwise to the capital before
      {"a0A", "\u1F00\u0391"},        // the small letter before comes first
      {"A0a", "\u1F08\u03B1"},        // a small letter after takes nothing
      {"0A|", "\u1F88"},              // a capital takes marks from both sides
  };
  expectAll(cases);
}

// The wide rough breathing + circumflex, in the commonest words of prose.
TEST(Convert, TheWideRoughBreathingWithCircumflex) {
  const Case cases[] = {
      {"w{n", "\u1F67\u03BD"}, {"h{j", "\u1F27\u03C2"}, {"W{", "\u1F6F"}, {"{W", "\u1F6F"},
  };
  expectAll(cases);
}

// Overstrikes are drawn over the letter before them, capital or small;
// breathings and accents before a capital stand to its left.
TEST(Convert, OverstrikesGoToTheLetterBeforeThem) {
  const Case cases[] = {
      {"A?B?G?", "\u0391\u0323\u0392\u0323\u0393\u0323"},  // in a run of capitals
      {"PROI+AYEN", "\u03A0\u03A1\u039F\u03AA\u0391\u03A8\u0395\u039D"},
      {"TW|I", "\u03A4\u1FFC\u0399"},
      {"Q8S8", "\u0398\u0305\u03A3\u0305"},
      {"A< B", "\u1FB9 \u0392"},              // at the end of a word
      {"a?B", "\u03B1\u0323\u0392"},
      {"?A", "\u0391\u0323"},                 // no letter before: the capital after
      {"A)I", "\u0391\u1F38"},                // a breathing still goes to the capital after
  };
  expectAll(cases);
}

// A run of both kinds between two capitals splits; elsewhere it stays whole.
TEST(Convert, MixedRuns) {
  const Case cases[] = {
      {"A?)I", "\u0391\u0323\u1F38"},        // the dot back, the breathing forward
      {"W|)A", "\u1FFC\u1F08"},
      {"I+/A", "\u03AA\u0386"},                // a key of both kinds splits too
      {"A?) ", "\u1F08\u0323 "},               // no capital after: all to the one before
      {"a?)A", "\u1F00\u0323\u0391"},         // a small letter before takes all
      {"?)A", "\u1F08\u0323"},                 // no letter before: all forward
  };
  expectAll(cases);
}

// The 7 is a no-break space; typed after a blank or at a line's start, it
// only carried the marks after it to a capital.
TEST(Convert, TheCarrier) {
  const Case cases[] = {
      {"o(7)Axilleu/j", "\u1F41\u00A0\u1F08\u03C7\u03B9\u03BB\u03BB\u03B5\u03CD\u03C2"},
      {"o( 7)A", "\u1F41 \u1F08"},
      {"7)A", "\u1F08"},
      {"a\n7)A", "\u03B1\n\u1F08"},
      {"a\t7)A", "\u03B1\t\u1F08"},
      {"A)7I", "\u0391\u00A0\u1F38"},        // between the marks and their capital
      {" )7A", " \u1F08"},
  };
  expectAll(cases);
}


TEST(Convert, MarksInEitherOrder) {
  const Case cases[] = {
      {"w=|", "\u1FF7"}, {"w|=", "\u1FF7"},
      {"a)/", "\u1F04"}, {"a/)", "\u1F04"},
      {"i+/", "\u0390"}, {"i/+", "\u0390"},
      {"a?)", "\u1F00\u0323"}, {"a)?", "\u1F00\u0323"},  // the dot below stays a mark
      {"a<)", "\u1FB1\u0313"},  // macron first: Unicode has no letter for both
  };
  expectAll(cases);
}

TEST(Convert, CapitalsWithTheCarrierAndWithout) {
  const Case cases[] = {
      {"1A", "\u1F0C"}, {"71A", "\u1F0C"}, {"17A", "\u1F0C"},
      {"3O", "\u1F4D"}, {"73O", "\u1F4D"},
      {"|A", "\u1FBC"}, {"W|", "\u1FFC"}, {"1A|", "\u1F8C"},  // iota subscript on capitals
  };
  expectAll(cases);
}

TEST(Convert, PunctuationAndBlanks) {
  const Case cases[] = {
      {";", "\u003B"}, {":", "\u00B7"}, {"'", "\u2019"}, {"-", "\u2014"},  // as NFC writes them
      {"7", "\u00A0"}, {"a7b", "\u03B1\u00A0\u03B2"},
      {"a, b.\n\tc\r\n", "\u03B1, \u03B2.\n\t\u03BE\r\n"},
  };
  expectAll(cases);
}

TEST(Convert, WholeLinesOfGreek) {
  const Case cases[] = {
      {"ou3twj ga\\r h)ga/phsen", "\u03BF\u1F55\u03C4\u03C9\u03C2 \u03B3\u1F70\u03C1 \u1F20\u03B3\u03AC\u03C0\u03B7\u03C3\u03B5\u03BD"},
      {"0En a)rxh=| h)=n o( lo/goj", "\u1F18\u03BD \u1F00\u03C1\u03C7\u1FC7 \u1F26\u03BD \u1F41 \u03BB\u03CC\u03B3\u03BF\u03C2"},
      {"mh=nin a)/eide qea\\", "\u03BC\u1FC6\u03BD\u03B9\u03BD \u1F04\u03B5\u03B9\u03B4\u03B5 \u03B8\u03B5\u1F70"},
      {"a)ll' e)gw/;", "\u1F00\u03BB\u03BB\u2019 \u1F10\u03B3\u03CE;"},
  };
  expectAll(cases);
}

// A run that belongs to no letter stands alone, in its spacing form, with
// or without a 7 before it, and gives a warning.
TEST(Convert, StandaloneMarks) {
  const Case cases[] = {
      {"1", "\u1FCE"}, {"71", "\u1FCE"}, {" 1 ", " \u1FCE "}, {"9", "\u1FFE"}, {")", "\u1FBF"},
      {".5", ".\u0385"}, {"/", "\u00B4"}, {"\\", "`"}, {"|", "\u037A"}, {"a7)", "\u03B1\u1FBF"},
      {"?", "\u00A0\u0323"}, {"9/", "\u1FDE"},  // two keys, one run
      {"{", "\u1FDF"}, {"8", "\u00A0\u0305"}, {"+=", "\u1FC1"}, {"8/", "\u00A0\u0301\u0305"},
  };
  expectAll(cases, true);
  for (const Case& c : cases) EXPECT_EQ(fromSpionicBytes(c.spionic).warnings.size(), 1u) << c.spionic;
}

// Habits of typists before the font had keys for them: a breathing for an
// elision's apostrophe, the dieresis of " for a quotation mark. Each is
// read so with a note, and kept where it fell with --as-typed.
TEST(Convert, TypingHabitsAreReadAsMeant) {
  struct Row {
    const char* spionic;
    const char* read;     // with the habits read
    const char* asTyped;  // every mark where it fell
    std::size_t notes;
  };
  const Row rows[] = {
      {"a)ll) e)gw/", "\u1F00\u03BB\u03BB\u2019 \u1F10\u03B3\u03CE", "\u1F00\u03BB\u03BB\u0313 \u1F10\u03B3\u03CE", 1},
      {"d) e)gw/", "\u03B4\u2019 \u1F10\u03B3\u03CE", "\u03B4\u0313 \u1F10\u03B3\u03CE", 1},
      {"t0", "\u03C4\u2019", "\u03C4\u0313", 1},                          // the narrow key too, at the text's end
      {"a)ll),", "\u1F00\u03BB\u03BB\u2019,", "\u1F00\u03BB\u03BB\u0313,", 1},  // before a sign
      {"e)/fh \"kalw=j\"", "\u1F14\u03C6\u03B7 \u201C\u03BA\u03B1\u03BB\u1FF6\u03C2\u201D",
       "\u1F14\u03C6\u03B7 \u00A8\u03BA\u03B1\u03BB\u1FF6\u03C2\u0308", 2},
      {"\"a)ll)\"", "\u201C\u1F00\u03BB\u03BB\u2019\u201D", "\u00A8\u1F00\u03BB\u03BB\u0308\u0313", 3},
      {"\"lo/goj\".", "\u201C\u03BB\u03CC\u03B3\u03BF\u03C2\u201D.", "\u00A8\u03BB\u03CC\u03B3\u03BF\u03C2\u0308.", 2},
      {"\"fh=\"", "\u201C\u03C6\u1FC6\u201D", "\u00A8\u03C6\u03B7\u0308\u0342", 2},  // on a vowel that takes no dieresis
      {"\"KALWS\"", "\u201C\u039A\u0391\u039B\u03A9\u03A3\u201D", "\u039A\u0308\u0391\u039B\u03A9\u03A3\u0308", 2},
      {"\")Ellhn\"", "\u201C\u1F18\u03BB\u03BB\u03B7\u03BD\u201D", "\u0395\u0308\u0313\u03BB\u03BB\u03B7\u03BD\u0308", 2},
      // What was no habit stays as it was.
      {"r) r(", "\u1FE4 \u1FE5", "\u1FE4 \u1FE5", 0},                          // rho takes its breathings
      {"a)ll)a", "\u1F00\u03BB\u03BB\u0313\u03B1", "\u1F00\u03BB\u03BB\u0313\u03B1", 0},  // inside a word
      {"l( l)/", "\u03BB\u0314 \u03BB\u0313\u0301", "\u03BB\u0314 \u03BB\u0313\u0301", 0},  // no smooth breathing alone
      {"prwi\" u\"", "\u03C0\u03C1\u03C9\u03CA \u03CB", "\u03C0\u03C1\u03C9\u03CA \u03CB", 0},  // iota and upsilon take it
      {"qeoi+ ka\"lw", "\u03B8\u03B5\u03BF\u03CA \u03BA\u03B1\u0308\u03BB\u03C9", "\u03B8\u03B5\u03BF\u03CA \u03BA\u03B1\u0308\u03BB\u03C9", 0},
      {"k+ \" ", "\u03BA\u0308 \u00A8 ", "\u03BA\u0308 \u00A8 ", 0},  // the + key, and a " on its own
      {"a)ll\u00AD)", "\u1F00\u03BB\u03BB\u00AD\u2019", "\u1F00\u03BB\u03BB\u0313\u00AD", 1},  // over a soft hyphen
  };
  for (const Row& r : rows) {
    const Converted read = fromSpionicBytes(r.spionic);
    EXPECT_EQ(read.text, r.read) << r.spionic;
    EXPECT_EQ(read.noteCount, r.notes) << r.spionic;
    const Converted typed = fromSpionicBytes(r.spionic, Options{.asTyped = true});
    EXPECT_EQ(typed.text, r.asTyped) << r.spionic;
    EXPECT_EQ(typed.noteCount, 0u) << r.spionic;
  }
  const Converted c = fromSpionicBytes("a)ll) \"kalw=j\"");
  ASSERT_EQ(c.warnings.size(), 3u);
  EXPECT_EQ(c.warningCount, 0u) << "notes are no warnings";
  const std::pair<int, std::string> expected[] = {{5, "read as elision"}, {7, "read as quotation mark"}, {14, "read as quotation mark"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(c.warnings[i].note);
    EXPECT_EQ(std::pair(c.warnings[i].column, c.warnings[i].message), expected[i]);
  }
}

// An invisible character between a letter and its marks parts them not,
// and stays after the letter; typographic signs pass without a warning.
TEST(Convert, InvisibleAndTypographicCharacters) {
  const Case cases[] = {
      {"lo\u00AD/goj", "\u03BB\u03CC\u00AD\u03B3\u03BF\u03C2"},
      {"lo\u200B\u200D)/goj", "\u03BB\u1F44\u200B\u200D\u03B3\u03BF\u03C2"},
      {"A\u200C|", "\u1FBC\u200C"},
      {"lo\u00AD", "\u03BB\u03BF\u00AD"},
      {"\u201Ca\u201D \u00ABb\u00BB \u2014 \u2019 \u2026", "\u201C\u03B1\u201D \u00AB\u03B2\u00BB \u2014 \u2019 \u2026"},
  };
  expectAll(cases);
  const Converted w1252 = fromSpionicBytes("lo\xAD/goj");
  EXPECT_EQ(w1252.text, "\u03BB\u03CC\u00AD\u03B3\u03BF\u03C2") << "a soft hyphen of Windows-1252";
  EXPECT_TRUE(w1252.readAsWindows1252);
}

TEST(Convert, EveryWarningSaysWhere) {
  const Converted out = fromSpionicBytes("lo/goj\nkai\\ 1 e*\xC3\xA9");
  EXPECT_EQ(out.text, "\u03BB\u03CC\u03B3\u03BF\u03C2\n\u03BA\u03B1\u1F76 \u1FCE \u03B5*\u00E9");
  ASSERT_EQ(out.warnings.size(), 3u);
  EXPECT_EQ(std::pair(out.warnings[0].line, out.warnings[0].column), std::pair(2, 6)) << "the mark run";
  EXPECT_EQ(std::pair(out.warnings[1].line, out.warnings[1].column), std::pair(2, 9)) << "*, no glyph";
  EXPECT_EQ(std::pair(out.warnings[2].line, out.warnings[2].column), std::pair(2, 10)) << "the é, one character";
  EXPECT_FALSE(out.readAsWindows1252);
}

// A mark given twice in one run is kept once, and said so, at the key that
// gave it again.
TEST(Convert, AMarkTypedTwiceIsWarnedAbout) {
  struct Row {
    const char* spionic;
    const char* unicode;
    int column;
  };
  const Row rows[] = {
      {"a//", "\u03AC", 3}, {"i5/", "\u0390", 3}, {"0)A", "\u1F08", 2}, {"kai\\\\", "\u03BA\u03B1\u1F76", 5},
  };
  for (const Row& r : rows) {
    const Converted out = fromSpionicBytes(r.spionic);
    EXPECT_EQ(out.text, r.unicode) << r.spionic;
    ASSERT_EQ(out.warnings.size(), 1u) << r.spionic;
    EXPECT_EQ(out.warnings[0].column, r.column) << r.spionic;
    EXPECT_NE(out.warnings[0].message.find("twice"), std::string::npos) << r.spionic;
  }
  EXPECT_TRUE(fromSpionicBytes("a/)").warnings.empty()) << "two marks, each once";
}

// A file of junk keeps the first warnings only, but counts them all.
TEST(Convert, WarningsAreBoundedAndCounted) {
  const std::string junk(1'000'000, '\0');
  const Converted out = fromSpionicBytes(junk);
  EXPECT_EQ(out.text, junk);
  EXPECT_EQ(out.warnings.size(), kKeptWarnings);
  EXPECT_EQ(out.warningCount, junk.size());
  EXPECT_EQ(out.warnings.back().column, static_cast<int>(kKeptWarnings));
  EXPECT_EQ(fromSpionicBytes("lo/goj").warningCount, 0u);

  const Converted mapped = fromSpionic(std::u32string(30, U'*'), true);
  EXPECT_EQ(mapped.warnings.size(), 30u) << "with pieces, every warning, for the caller to map";
  EXPECT_EQ(mapped.warningCount, 30u);
}

TEST(Convert, TheWholeSentence) {
  const Converted out = fromSpionicBytes("w{n h{j W{ A?B? TW|I o(7)Axilleu/j;");
  EXPECT_EQ(out.text,
            "\u1F67\u03BD \u1F27\u03C2 \u1F6F \u0391\u0323\u0392\u0323 \u03A4\u1FFC\u0399 "
            "\u1F41\u00A0\u1F08\u03C7\u03B9\u03BB\u03BB\u03B5\u03CD\u03C2\u003B");
  EXPECT_EQ(out.warningCount, 0u);
}

// No rule reaches across a line end: text cut after each line end
// converts, line by line, to what it gives whole.
TEST(Convert, LinesConvertAloneAsTheyDoTogether) {
  const std::string text =
      "A)\nI ou)k\n7)A 7\n)A a)7\n(Ermh=j\r\nW|\n|A ?\n?A\n\nkai\\ 1\n7\na//\n*\xC3\xA9 o(7)A\nQ8S8";
  const Converted whole = fromSpionicBytes(text);
  std::string joined;
  std::size_t warnings = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
    const Converted line = fromSpionicBytes(std::string_view(text).substr(start, end - start));
    joined += line.text;
    warnings += line.warningCount;
    start = end;
  }
  EXPECT_EQ(joined, whole.text);
  EXPECT_EQ(warnings, whole.warningCount);
  EXPECT_EQ(whole.text.substr(0, 6), "\u1F08\n\u0399") << "marks at a line's end stay on its line";
}

// Where cutPoint() cuts, the two parts converted one after the other give
// what the whole gives, whatever keys come before and after: random lines
// thick with marks, carriers and capitals.
TEST(Convert, TextCutWhereCutPointSaysConvertsAsAWhole) {
  const std::string keys = "aehiouwrjsltkAEHIOUWRQ()/\\=|+\"?_^7  ;:.,'-0123456789{}";
  std::mt19937 rng(7);
  int cut = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    for (std::size_t n = 2 + rng() % 40; n > 0; --n) text += keys[rng() % keys.size()];
    if (rng() % 4 == 0) text.insert(text.begin() + static_cast<std::ptrdiff_t>(rng() % text.size()), '\n');
    if (rng() % 4 == 0) text.insert(rng() % text.size(), "\u00AD");
    const std::size_t at = cutPoint(text);
    ASSERT_LE(at, text.size());
    if (at == 0) continue;
    ++cut;
    const std::string parts = fromSpionicBytes(text.substr(0, at)).text + fromSpionicBytes(text.substr(at)).text;
    ASSERT_EQ(parts, fromSpionicBytes(text).text) << "\"" << text << "\" cut at " << at;
  }
  EXPECT_GT(cut, 2000) << "most such lines have a place to cut";
  EXPECT_EQ(cutPoint("lo/goj"), 5u) << "between two letters, where there is nothing else";
  EXPECT_EQ(cutPoint("//)="), 0u) << "marks alone have no place";
}

// Words run together with no blank: letters and marks only. A small
// letter's marks end a place to cut, unless a typing habit could read one
// of them at a word's end (a dieresis on a consonant, a smooth breathing
// on one); a capital's marks reach forward, and so never.
TEST(Convert, LettersAndMarksAloneCutAfterASmallLettersMarks) {
  const std::string keys = "aehiouwrjsltkgAEHIOUWRQ()/\\=|+\"";
  std::mt19937 rng(11);
  int cut = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    for (std::size_t n = 2 + rng() % 30; n > 0; --n) text += keys[rng() % keys.size()];
    const std::size_t at = cutPoint(text);
    if (at == 0) continue;
    ++cut;
    const std::string parts = fromSpionicBytes(text.substr(0, at)).text + fromSpionicBytes(text.substr(at)).text;
    ASSERT_EQ(parts, fromSpionicBytes(text).text) << "\"" << text << "\" cut at " << at;
  }
  EXPECT_GT(cut, 2000);
  const struct {
    const char* text;
    std::size_t at;
  } kCases[] = {
      {"a/a/", 2}, {"h(=|lo", 5}, {"a/A)", 2}, {"k)a", 0}, {"j\"a", 0}, {"A)a", 0}, {"A)A)", 0}, {"a//)b", 4},
  };
  for (const auto& c : kCases) EXPECT_EQ(cutPoint(c.text), c.at) << c.text;
  const std::string run(8 << 20, '/');  // no place, found in one pass
  EXPECT_EQ(cutPoint("a" + run), 0u);
}

// The compositions are worked out once for all threads; every thread gets
// the same result.
TEST(Convert, ThreadsConvertAlike) {
  std::string text;
  for (const char* word : {"a)/", "h(=|", "w{", "I+", "u(/", "e)", "O(", "r(", "i5", "A?)I", "W|"})
    text += std::string(word) + " ";
  const std::string expected = fromSpionicBytes(text).text;
  std::vector<std::string> results(8);
  {
    std::vector<std::thread> threads;
    for (std::string& r : results) threads.emplace_back([&] { r = fromSpionicBytes(text).text; });
    for (std::thread& t : threads) t.join();
  }
  for (const std::string& r : results) EXPECT_EQ(r, expected);
}

// Bytes that are no UTF-8 are Windows-1252, and nothing is lost.
TEST(Convert, NotUtf8IsReadAsWindows1252) {
  const Converted out = fromSpionicBytes("a\xE9\x80");
  EXPECT_TRUE(out.readAsWindows1252);
  EXPECT_EQ(out.text, "\u03B1\u00E9\u20AC");
  EXPECT_EQ(out.warnings.size(), 2u);
}

// Which input character made which stretch of the output: a letter with its
// marks belongs to the letter, a capital takes marks typed before it.
TEST(Convert, PiecesNameTheCharacterThatMadeThem) {
  const Converted c = fromSpionic(U"lo/ 0A", true);
  ASSERT_EQ(c.text, "\u03BB\u03CC \u1F08");
  std::vector<std::pair<std::size_t, std::string>> pieces;
  for (std::size_t i = 0; i < c.pieces.size(); ++i) {
    const std::size_t end = i + 1 < c.pieces.size() ? c.pieces[i + 1].offset : c.text.size();
    pieces.push_back({c.pieces[i].source, c.text.substr(c.pieces[i].offset, end - c.pieces[i].offset)});
  }
  EXPECT_EQ(pieces, (std::vector<std::pair<std::size_t, std::string>>{
                        {0, "\u03BB"}, {1, "\u03CC"}, {3, " "}, {5, "\u1F08"}}));
  EXPECT_TRUE(fromSpionic(U"lo/").pieces.empty()) << "only where asked for";

  const Converted kept = fromSpionic(U"o(7)A", true);
  ASSERT_EQ(kept.pieces.size(), 3u);
  EXPECT_EQ(kept.pieces[1].source, 2u) << "the 7 kept as a no-break space is a piece of its own";
  EXPECT_EQ(kept.pieces[2].source, 4u);
}

TEST(Unicode, Utf8DecodingRefusesWhatIsNotUtf8) {
  EXPECT_TRUE(unicode::decodeUtf8("\xCE\xB1\xF0\x9F\x98\x80"));
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xCE", "\x80", "\xE2\x82"})
    EXPECT_FALSE(unicode::decodeUtf8(bad)) << static_cast<int>(static_cast<unsigned char>(bad[0]));
  EXPECT_EQ(unicode::encodeUtf8(*unicode::decodeUtf8("\xCE\xB1\xF0\x9F\x98\x80")), "\xCE\xB1\xF0\x9F\x98\x80");
}

// A stream is checked a block at a time: a character cut off at the end
// waits for the next block, an invalid one stops the check where it is.
TEST(Unicode, Utf8PrefixesWaitForWhatIsUnfinished) {
  const struct {
    std::string bytes;
    std::size_t whole;
    bool ok;
  } cases[] = {
      {"plain text here", 15, true},
      {"a\xCE", 1, true},
      {"a\xCE\xBB", 3, true},
      {"12345678\xF0\x9D\x90", 8, true},
      {"a\xC0\xAF", 1, false},      // overlong
      {"\xED\xA0\x80", 0, false},   // a surrogate
      {"\xF4\x90", 0, false},       // past U+10FFFF, known from its second byte
      {"ab\xE9t\xE9", 2, false},    // Windows-1252
  };
  for (const auto& c : cases) {
    bool ok = false;
    EXPECT_EQ(unicode::validUtf8Prefix(c.bytes.data(), c.bytes.size(), ok), c.whole) << c.bytes;
    EXPECT_EQ(ok, c.ok) << c.bytes;
  }
}

}  // namespace
}  // namespace dovetta::convert
