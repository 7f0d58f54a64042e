// SPDX-License-Identifier: MIT
#include "app/hand_off.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QUrlQuery>

#include "app/about_settings.h"

namespace dovetta {

// Built from its parts, so that whatever the address holds ("?", "&", "#")
// stays in the address and the message has exactly one subject.
QUrl mailUrl(const QString& address) {
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  // DecodedMode takes the address as plain text, so a "%41" in it stays those three characters
  // instead of being read as "A".
  url.setPath(address, QUrl::DecodedMode);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("Subject"), QStringLiteral("Dovetta"));
  url.setQuery(query);
  return url;
}

MakerAddresses& makerAddresses() {
  // One set for the whole process, built from the settings on the first call. Callers get a
  // reference to it, so a change made through it shows in every later link.
  static MakerAddresses addresses{QString::fromUtf8(about::kShownMail), QString::fromUtf8(about::kContactMail),
                                  QString::fromUtf8(about::kWebAddress)};
  return addresses;
}

QUrl contactUrl() { return mailUrl(makerAddresses().contactMail); }

QUrl webUrl() { return QUrl(QStringLiteral("http://") + makerAddresses().webAddress); }

void ContactAuthor() {
  // The check for an empty address stands here because contactUrl() builds a link, subject
  // included, even from an empty one.
  if (!makerAddresses().contactMail.isEmpty()) QDesktopServices::openUrl(contactUrl());
}

void OpenWebSite() {
  if (!makerAddresses().webAddress.isEmpty()) QDesktopServices::openUrl(webUrl());
}

void OpenInConverter(const QStringList& paths) {
  const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/dovetta-convert");
  // isExecutable() is also false for a file that does not exist; the bare name then leaves the
  // search along the PATH to QProcess. Each path is passed as an argument of its own, so blanks in
  // it need no quoting.
  QProcess::startDetached(QFileInfo(beside).isExecutable() ? beside : QStringLiteral("dovetta-convert"), paths);
}

}  // namespace dovetta
