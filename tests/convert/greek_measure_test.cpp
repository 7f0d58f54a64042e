// SPDX-License-Identifier: MIT
// What reads as SPIonic Greek: real Greek typed on the font's keys does,
// prose, notes and markup in Latin letters do not, whatever their encoding.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "convert/greek_measure.h"

namespace dovetta::convert {
namespace {

std::string fixture(const char* name) {
  std::ifstream in(std::string(DOVETTA_MEASURE_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

enum class Reads { greek, plain, neither };

Reads readingOf(const std::string& text) {
  const GreekMeasure m = measureGreek(text);
  if (m.words == 0) return Reads::neither;
  return m.readsAsGreek() ? Reads::greek : Reads::plain;
}

struct Row {
  const char* what;
  std::string text;
  Reads reads;
};

TEST(GreekMeasure, RealTextsReadAsWhatTheyAre) {
  const Row rows[] = {
      {"James 1, typed in SPIonic", fixture("james-1.txt"), Reads::greek},
      {"English prose", fixture("gettysburg.txt"), Reads::plain},
      {"English notes", fixture("notes.txt"), Reads::plain},
      {"German prose", fixture("sterntaler.txt"), Reads::plain},
      {"German prose in Windows-1252", fixture("sterntaler-cp1252.txt"), Reads::plain},
  };
  for (const Row& r : rows) EXPECT_EQ(readingOf(r.text), r.reads) << r.what;
}

TEST(GreekMeasure, MarkupIsNoGreekThoughItsQuotesAndSignsAreMarkKeys) {
  const Row rows[] = {
      // Words that end in vowels, each in the font's dieresis key.
      {"JSON", R"({"title": "Hello", "type": "note", "id": 3, "tags": ["a", "be"]})", Reads::plain},
      {"HTML", R"(<p class="note">See <a href="/index.html">the index</a>.</p>)", Reads::plain},
      {"LaTeX", R"(\section{Notes} \emph{see} \cite{smith04}, p.~12 \\ \textbf{done})", Reads::plain},
      {"C", "int main(void) { return a[i] + b->value * 2; } /* done */", Reads::plain},
      {"a path and a link", "see /usr/share/doc/ and https://example.org/a_b?x=1 and C:\\Users\\me", Reads::plain},
  };
  for (const Row& r : rows) EXPECT_EQ(readingOf(r.text), r.reads) << r.what;
}

TEST(GreekMeasure, ShortTextsAndTheWaysGreekIsTyped) {
  const Row rows[] = {
      {"one Greek word", "lo/goj", Reads::greek},
      {"one English word", "hello", Reads::plain},
      // A breathing at a word's end is Greek only on a word of vowels.
      {"a greeting", "see you!", Reads::plain},
      {"a bracket", "(see above)", Reads::plain},
      {"a word of vowels with its breathing", "h( ou) o(", Reads::greek},
      {"mark keys after consonants", "he/she and/or", Reads::plain},
      {"marks before capitals", ")/Andra moi e1nnepe, Mou~sa", Reads::greek},
      {"an elided word, and the breathing of a rho", "a)ll' r(h/twr", Reads::greek},
      {"a final sigma typed as s", "lo/gos kai\\ qeo/s", Reads::greek},
      {"with a byte-order mark", "\xEF\xBB\xBFlo/goj kai\\", Reads::greek},
      {"in UTF-16", std::string("\xFF\xFEl\0o\0/\0g\0o\0j\0", 14), Reads::greek},
      {"in UTF-16, English", std::string("\xFE\xFF\0t\0h\0e\0 \0e\0n\0d", 16), Reads::plain},
      // No word in Latin letters: the caller decides.
      {"empty", "", Reads::neither},
      {"digits and signs", "1234 -- 5,6.", Reads::neither},
      {"Greek already in Unicode", "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", Reads::neither},
  };
  for (const Row& r : rows) EXPECT_EQ(readingOf(r.text), r.reads) << r.what;
}

// A file is judged by its head, which is all a folder walk reads of it
// before it is converted.
TEST(GreekMeasure, OnlyTheFirstBytesCount) {
  std::string english, greek;
  while (english.size() < kGreekMeasureBytes) english += "the end of the story ";
  while (greek.size() < kGreekMeasureBytes) greek += fixture("james-1.txt");
  EXPECT_EQ(readingOf(english + greek), Reads::plain);
  EXPECT_EQ(readingOf(greek + english), Reads::greek);
}

}  // namespace
}  // namespace dovetta::convert
