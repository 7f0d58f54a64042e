#pragma once
// Hands the maker's mail and web addresses to the desktop's mail program and
// browser. Neither waits for nor examines the outcome.

#include <QUrl>

namespace dovetta {

QUrl contactUrl();  // "mailto:" + contact address + "?Subject=Dovetta"
QUrl webUrl();      // "http://" + web address

void ContactAuthor();
void OpenWebSite();

}  // namespace dovetta
