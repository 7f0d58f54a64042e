// SPDX-License-Identifier: MIT
#pragma once
// Every label's ink against the room it may take, checked in all four
// layers at 100 % and 200 %, whatever fonts this desktop has.
#include <gtest/gtest.h>

#include "core_support.h"
#include "picture_images.h"
#include "picture/stand_ins.h"

namespace dovetta::test {

// Where a label's ink lies: what changes on screen when its caption is
// blanked, in the image's pixels.
inline QRect inkOf(const Picture& picture, std::size_t label, const PicturePainter& painter, int ratio,
            const QImage& shown) {
  Picture blank = picture;
  blank.setCaption(label, "");
  const QImage without = renderOnScreen(blank, painter, ratio);
  QRect ink;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixel(x, y) != without.pixel(x, y)) ink |= QRect(x, y, 1, 1);
  return ink;
}

// Every label's ink in all four layers, at 100 % and 200 %: a key name, a
// legend line or a stand-in letter whole inside its box and a pixel of
// the table clear of its cap's ring; a mark inside its cap's ring.
inline void expectEveryLabelsInkInsideItsBox() {
  const PicturePainter painter(PicturePainter::Glyphs::standIns);
  for (int ratio : {1, 2}) {
    for (bool upper : {false, true})
      for (bool shifted : {false, true}) {
        const Picture picture = pictureIn(upper, shifted);
        const QImage shown = renderOnScreen(picture, painter, ratio);
        for (std::size_t i = 0; i < kPictureElementCount; ++i) {
          const Element& e = picture[i];
          if (!e.isLabel() || !e.visible || e.caption.empty()) continue;
          SCOPED_TRACE(testing::Message() << e.name() << " \"" << e.caption << "\" at " << ratio << "x"
                                          << (upper ? " upper" : "") << (shifted ? " shifted" : ""));
          const auto standIn = e.row->fontName == table::kSPIonic && e.caption.size() == 1
                                   ? standInFor(e.caption.front())
                                   : std::nullopt;
          const std::size_t cap = keyCapOf(i);
          const QRect interior = cap == kNoIndex ? QRect() : toQRect(kElementTable[cap].bounds).adjusted(1, 1, -1, -1);
          QRect room;
          if (standIn && standIn->mark) {
            room = interior;
          } else {
            room = toQRect(e.bounds());
            if (!interior.isEmpty()) room &= interior.adjusted(1, 1, -1, -1);
          }
          room = QRect(room.topLeft() * ratio, room.size() * ratio);
          const QRect ink = inkOf(picture, i, painter, ratio, shown);
          if (ink.isEmpty()) continue;  // a space
          EXPECT_TRUE(room.contains(ink)) << "ink " << ink.left() << "," << ink.top() << " to " << ink.right() << ","
                                          << ink.bottom() << " in " << room.left() << "," << room.top() << " to "
                                          << room.right() << "," << room.bottom();
        }
      }
  }
}

}  // namespace dovetta::test
