#include "app/hand_off.h"

#include <QDesktopServices>
#include <QString>

#include "app/about_settings.h"

namespace dovetta {

QUrl contactUrl() {
  return QUrl(QStringLiteral("mailto:") + QString::fromUtf8(about::kContactMail) +
              QStringLiteral("?Subject=Dovetta"));
}

QUrl webUrl() { return QUrl(QStringLiteral("http://") + QString::fromUtf8(about::kWebAddress)); }

void ContactAuthor() { QDesktopServices::openUrl(contactUrl()); }

void OpenWebSite() { QDesktopServices::openUrl(webUrl()); }

}  // namespace dovetta
