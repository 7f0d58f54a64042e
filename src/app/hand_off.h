// SPDX-License-Identifier: MIT
#pragma once
// Hands the maker's mail and web addresses to the desktop's mail program and
// browser, and dropped documents to the converter window. None waits for
// nor examines the outcome.

#include <QStringList>
#include <QUrl>

namespace dovetta {

QUrl mailUrl(const QString& address);  // "mailto:" + address + "?Subject=Dovetta"
QUrl contactUrl();                     // the mail link to the contact address
QUrl webUrl();      // "http://" + web address

void ContactAuthor();
void OpenWebSite();

// Starts Dovetta Converter on `paths`: the one beside this program, as
// installed and as built, else the one on the PATH.
void OpenInConverter(const QStringList& paths);

}  // namespace dovetta
