// SPDX-License-Identifier: MIT
#pragma once
// A paragraph as a reader sees it: stretches of SPIonic text, each from a
// place in the part (a unit), and boundaries between them (a line break, a
// tab, a note reference, a run in another font). The SPIonic text converts
// as one text in which each boundary stands as what it shows, so a mark
// attaches exactly as it would in a text file and never across a boundary;
// each unit then gets the output its own characters made.

#include <string>
#include <vector>

#include <QString>

#include "convert/spionic.h"

namespace dovetta::documents {

// What boundaries show.
inline constexpr char32_t kLineEnd = U'\n';
inline constexpr char32_t kTab = U'\t';
inline constexpr char32_t kSpace = U' ';
inline constexpr char32_t kObject = U'\uFFFC';

struct ParagraphWarning {
  QString message;
  QString snippet;  // the converted text around the place
  int column;       // from 1, in the paragraph's text as converted together
  bool note = false;  // how a typing habit was read, not a fault
};

class Paragraph {
 public:
  // Adds SPIonic text; the font's private-use codes (U+F020–U+F07E, as
  // symbol fonts are stored) read as the codes they stand for. Returns the
  // unit's number.
  int add(const QString& spionic);
  void addBoundary(char32_t shows);
  bool empty() const { return units_.empty(); }

  struct Result {
    std::vector<QString> units;  // the Unicode text of each unit, in order
    std::vector<ParagraphWarning> warnings;  // at most `keep` of them, and as many notes
    int warningCount = 0;                    // all of them, notes aside
    int noteCount = 0;
  };
  Result convert(const convert::Options& options = {}, std::size_t keep = convert::kKeptWarnings) const;

 private:
  struct Unit {
    std::size_t from, to;
  };
  std::u32string text_;
  std::vector<Unit> units_;
};

}  // namespace dovetta::documents
