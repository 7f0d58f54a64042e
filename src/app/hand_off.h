// SPDX-License-Identifier: MIT
#pragma once
// Hands the maker's mail and web addresses to the desktop's mail program and
// browser. Neither waits for nor examines the outcome.

#include <QUrl>

namespace dovetta {

QUrl mailUrl(const QString& address);  // "mailto:" + address + "?Subject=Dovetta"
QUrl contactUrl();                     // the mail link to the contact address
QUrl webUrl();      // "http://" + web address

void ContactAuthor();
void OpenWebSite();

}  // namespace dovetta
