// SPDX-License-Identifier: MIT
#pragma once
// A paragraph as a reader sees it: stretches of SPIonic text, each from a
// place in the part (a unit), and boundaries between them (a line break, a
// tab, a note reference, a run in another font). The SPIonic text converts
// as one text in which each boundary stands as what it shows, so a mark
// attaches exactly as it would in a text file and never across a boundary;
// each unit then gets the output its own characters made.
//
// Under tracked changes a unit may be inserted or deleted. The paragraph
// then reads twice: as it stands now (unchanged and inserted text) and as
// it stood before (unchanged and deleted text), each as one text. A letter
// made from characters of an unchanged unit and of a change goes into the
// change: the deletion holds the letter as the old reading gave it, the
// insertion as the new one does. Where that leaves an unchanged unit
// reading differently in the two (only a mark was inserted, or only
// deleted), the stretch that differs becomes a change of its own.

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

// What a tracked change made of a unit or a boundary.
enum class Change : unsigned char { none, inserted, deleted };

class Paragraph {
 public:
  // Adds SPIonic text; the font's private-use codes (U+F020–U+F07E, as
  // symbol fonts are stored) read as the codes they stand for. Returns the
  // unit's number.
  int add(const QString& spionic, Change change = Change::none);
  void addBoundary(char32_t shows, Change change = Change::none);
  bool empty() const { return units_.empty(); }

  // An unchanged unit whose two readings differ: it reads `before`, then
  // `removed` as a deletion and `added` as an insertion (either may be
  // empty), then `after`. `with` is the changed unit next to it whose
  // letter that is, whose change the new ones belong to.
  struct Split {
    int unit, with;
    QString before, removed, added, after;
  };
  struct Result {
    // The Unicode text of each unit, in order: a deleted unit's as the old
    // reading gives it, any other's as the new one does.
    std::vector<QString> units;
    std::vector<Split> splits;               // in the order of their units
    std::vector<ParagraphWarning> warnings;  // at most `keep` of them, and as many notes
    int warningCount = 0;                    // all of them, notes aside
    int noteCount = 0;
  };
  Result convert(const convert::Options& options = {}, std::size_t keep = convert::kKeptWarnings) const;

 private:
  struct Unit {
    std::size_t from, to;
    Change change;
  };
  struct Reading;
  Reading read(Change leftOut, const convert::Options& options) const;
  int unitAt(std::size_t at) const;  // the unit a character is in, or -1

  std::u32string text_;
  std::vector<Unit> units_;
  bool tracked_ = false;         // some of it is changed
  std::vector<Change> changes_;  // each character's, once it is
};

}  // namespace dovetta::documents
