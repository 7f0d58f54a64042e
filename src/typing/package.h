// SPDX-License-Identifier: MIT
#pragma once
// A keyboard package for Keyman (.kmp): a zip of the compiled keyboard, a
// kmp.json that names it, and a welcome page, as Keyman's installers on
// every platform read them.

#include <QByteArray>
#include <QString>

namespace dovetta::typing {

struct PackageParts {
  QString id;         // the keyboard's id, and its file's name: id.kmx
  QString name;
  QString version;
  QString copyright;
  QString author;
  QString language;      // BCP 47: "grc"
  QString languageName;  // "Ancient Greek"
  QByteArray kmx;
  QByteArray welcome;    // welcome.htm, UTF-8
  QByteArray chart;      // chart.png, which the welcome page shows
};

// The package's bytes; empty where the archive could not be made.
QByteArray kmpPackage(const PackageParts& parts);

}  // namespace dovetta::typing
