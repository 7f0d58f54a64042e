// SPDX-License-Identifier: MIT
#pragma once
// The little of CSS the HTML reader needs: the font family that a block of
// declarations sets and where it is written, and style sheets whose rules
// name elements by type, classes and id (p, .greek, p.greek, #verse, *, and
// lists of these). Rules with other selectors (descendants, children,
// attributes, pseudo-classes) and rules inside at-rules (@media) are not
// applied. Class names and ids match in any case, as in the quirks mode
// that pages without a modern doctype are shown in.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

namespace dovetta::documents::html {

// The first family of a font-family value, or of the families of the font
// shorthand, where it is written.
struct Family {
  qsizetype from = 0, to = 0;  // in the text read, its quotes included
  QString name;                // without its quotes
  char quote = 0;
};

struct Declarations {
  std::optional<Family> font;  // the family set: the last, or the last !important one
  bool important = false;
  std::vector<Family> spionic;  // each first family that is SPIonic, in every declaration
};

// The declarations of text[from, to), as a style attribute or a rule's
// block holds them.
Declarations readDeclarations(std::string_view text, qsizetype from, qsizetype to);

class StyleSheet {
 public:
  // Adds the rules of a style element's text, text[from, to).
  void read(std::string_view text, qsizetype from, qsizetype to);

  struct Match {
    Family family;
    bool important = false;
  };
  // The family the rules set for an element, by the cascade: importance,
  // then specificity, then the later rule.
  std::optional<Match> fontFor(std::string_view type, std::string_view id, const std::vector<std::string_view>& classes) const;

  // The first families written SPIonic in the rules applied, in the text read.
  const std::vector<Family>& spionic() const { return spionic_; }
  // The selectors of rules that set SPIonic but are not applied.
  const std::vector<std::string>& unread() const { return unread_; }

 private:
  struct Selector {
    std::string type, id;  // lower case; empty for any
    std::vector<std::string> classes;
    int specificity = 0;
  };
  struct Rule {
    std::vector<Selector> selectors;
    Family family;
    bool important = false;
    int order = 0;
  };
  static std::optional<Selector> selector(std::string_view written);
  std::vector<Rule> rules_;
  std::vector<Family> spionic_;
  std::vector<std::string> unread_;
};

}  // namespace dovetta::documents::html
