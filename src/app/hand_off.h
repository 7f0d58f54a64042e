// SPDX-License-Identifier: MIT
#pragma once
// Hands the maker's mail and web addresses to the desktop's mail program and
// browser, and dropped documents to the converter window. None waits for
// nor examines the outcome.

#include <QStringList>
#include <QUrl>

namespace dovetta {

// The maker's addresses, from the build's settings (about_settings.h); an
// empty one is not set, and nothing is handed off for it. Tests set them.
struct MakerAddresses {
  QString shownMail;    // what the About box shows
  QString contactMail;  // where "Contact author" writes to
  QString webAddress;   // without "http://"
};
MakerAddresses& makerAddresses();

QUrl mailUrl(const QString& address);  // "mailto:" + address + "?Subject=Dovetta"
QUrl contactUrl();                     // the mail link to the contact address
QUrl webUrl();      // "http://" + web address

void ContactAuthor();  // nothing where no contact address is set
void OpenWebSite();    // nothing where no web address is set

// Starts Dovetta Converter on `paths`: the one beside this program, as
// installed and as built, else the one on the PATH.
void OpenInConverter(const QStringList& paths);

}  // namespace dovetta
