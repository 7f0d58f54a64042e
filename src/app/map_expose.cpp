// SPDX-License-Identifier: MIT
#include "app/map_expose.h"

#include <QCoreApplication>
#include <QGuiApplication>

#ifdef DOVETTA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace dovetta {

void MapExposeFilter::installWhereX11() {
#ifdef DOVETTA_HAVE_XCB
  if (QGuiApplication::platformName() == QLatin1String("xcb")) QCoreApplication::instance()->installNativeEventFilter(this);
#endif
}

// Every event carries the sequence number of the last of this client's
// requests that the server had processed when it made the event. An Expose
// with the sequence number of the MapNotify before it was made before the
// server read anything the client sent after the map, so before the image
// that the map's own expose drew of the whole window: that image covers it.
// Any later event, of whatever kind, with another number means the server
// has gone past the map, and each Expose from then on is let through.
bool MapExposeFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
#ifdef DOVETTA_HAVE_XCB
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if (mapped_ && event->sequence != mapped_->sequence) mapped_.reset();
  switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY:
      mapped_ = Mapping{static_cast<const xcb_map_notify_event_t*>(message)->window, event->sequence};
      return false;
    case XCB_EXPOSE:
      return mapped_ && static_cast<const xcb_expose_event_t*>(message)->window == mapped_->window;
    default:
      return false;
  }
#else
  (void)eventType;
  (void)message;
  return false;
#endif
}

}  // namespace dovetta
