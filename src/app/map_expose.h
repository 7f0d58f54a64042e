// SPDX-License-Identifier: MIT
#pragma once
// On X11 a window that is mapped is exposed twice: Qt's xcb plugin turns the
// MapNotify into an expose of the whole window, and the X server sends its
// own Expose for the same mapping right after. The widgets paint and flush
// the whole window for the first; for the second Qt flushes it all again,
// with no pixel changed. This filter drops that second one.

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <optional>

namespace dovetta {

class MapExposeFilter : public QAbstractNativeEventFilter {
 public:
  // Installs the filter where the application runs on X11; elsewhere it
  // stays out of the way.
  void installWhereX11();

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  struct Mapping {
    std::uint32_t window;
    std::uint16_t sequence;
  };
  std::optional<Mapping> mapped_;  // the last MapNotify, while no later event has come
};

}  // namespace dovetta
