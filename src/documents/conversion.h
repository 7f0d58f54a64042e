#pragma once
// What the converters of the two formats share: the rule that finds a
// style's font through the styles it is based on, and what converting a
// document gathers on its way (runs, parts, warnings with their places).

#include <map>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "documents/documents.h"
#include "documents/paragraph.h"

namespace dovetta::documents {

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
  int runs = 0;           // runs (spans) of SPIonic text converted
  int symbolsLeft = 0;    // symbol characters of other fonts, left as they are
  QStringList parts;      // the parts rewritten
  std::vector<DocumentWarning> warnings;
  int warningCount = 0;

  void add(const QString& part, int paragraph, const Paragraph::Result& r);
};

inline constexpr std::size_t kWarningsKept = 20;

}  // namespace dovetta::documents
