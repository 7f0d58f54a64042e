// SPDX-License-Identifier: MIT
#pragma once
// What the converters of the two formats share: the rule that finds a
// style's font through the styles it is based on, and what converting a
// document gathers on its way (runs, parts, warnings with their places).

#include <map>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "convert/spionic.h"
#include "documents/paragraph.h"

namespace dovetta::documents {

using convert::Warning;

struct DocumentWarning {
  QString part;       // the archive's member, such as word/document.xml
  int paragraph = 0;  // from 1, in the part's order
  QString message;
  QString snippet;    // the converted text around the place
  Warning warning;    // the same, with the paragraph as line, column within it

  // FILE: part PART, paragraph N: warning: MESSAGE, near "SNIPPET"
  // ("note:" for a note)
  QString line(const QString& file) const;
};

// "FILE: N more warnings not shown", for the warnings past the first
// convert::kKeptWarnings of a file; "notes" with `notes`.
QString notShownLine(const QString& file, std::size_t rest, bool notes = false);

bool isSpionic(const QString& family);

// Styles by name, each with its parent and the font it sets, if any.
class StyleChain {
 public:
  struct Style {
    QString parent;
    std::optional<QString> font;
  };
  Style& operator[](const QString& name) { return styles_[name]; }
  // The font a style gives, its own or its parents'; a loop ends it.
  std::optional<QString> fontOf(QString name) const;

 private:
  std::map<QString, Style> styles_;
};

struct Conversion {
  QString font;           // the Unicode font the converted text is set in
  convert::Options options;
  int runs = 0;           // runs (spans) of SPIonic text converted
  int symbolsLeft = 0;    // symbol characters of other fonts, left as they are
  QStringList parts;      // the parts rewritten
  std::vector<DocumentWarning> warnings;  // the first kKeptWarnings, and as many notes
  int warningCount = 0;
  int noteCount = 0;

  void add(const QString& part, int paragraph, const Paragraph::Result& r);
};

}  // namespace dovetta::documents
