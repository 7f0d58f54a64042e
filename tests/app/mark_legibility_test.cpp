// SPDX-License-Identifier: MIT
// Where SPIonic is missing, every mark key must still be told from every
// other by eye: enough ink on each, and different ink on different marks.
// Rendered with the real painter at 1x and 2x, in the base and the shifted
// layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "render/painter.h"
#include "keyboard/keyboard.h"
#include "picture/layers.h"

namespace dovetta {
namespace {

// The mark a key gives, from its description, narrow and wide alike:
// "| 1 Key | smooth breathing + acute | narrow char" gives
// "smooth breathing + acute".
std::string markOf(std::string_view hint) {
  const auto key = hint.find("Key | ");
  if (key == std::string_view::npos) return {};
  std::string_view rest = hint.substr(key + 6);
  return std::string(rest.substr(0, rest.find(" |")));
}

struct Layer {
  const char* name;
  bool shifted;
  std::vector<std::string_view> markCaps;
  bool marks = true;  // else signs that are no marks
};

const Layer kLayers[] = {
    {"base", false,
     {"Shape1", "Shape2", "Shape3", "Shape4", "Shape5", "Shape6", "Shape8", "Shape9", "Shape0",
      "ShapeEquals", "ShapeOpenBracket", "ShapeCloseBracket", "ShapeBackSlash", "ShapeSlash"}},
    {"shifted", true,
     {"Shape1", "Shape2", "Shape3", "Shape4", "Shape5", "Shape6", "Shape9", "Shape0", "ShapeEquals",
      "ShapeOpenBracket", "ShapeCloseBracket", "ShapeBackSlash", "ShapeSlash", "ShapeTilde",
      "Shape7", "ShapeHyph", "ShapeApostrophe", "ShapeComma", "ShapePeriod"}},
};

// The ink inside one cap's ring, in device pixels.
struct Ink {
  std::string cap;
  std::string mark;
  int width = 0, height = 0;  // of the interior
  std::vector<bool> at;       // row by row

  bool operator()(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && at[static_cast<std::size_t>(y * width + x)];
  }
  int count() const { return static_cast<int>(std::count(at.begin(), at.end(), true)); }
  QRect bounds() const {
    QRect r;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if ((*this)(x, y)) r |= QRect(x, y, 1, 1);
    return r;
  }
};

class MarkLegibility : public testing::TestWithParam<int> {
 protected:
  int scale() const { return GetParam(); }

  // A pixel is ink where it has lost more than half of the cap's fill towards black.
  std::vector<Ink> inkOfMarkCaps(const Layer& layer) const {
    Keyboard k;
    k.initialise();
    SetSymbolLayer(k.picture, layer.shifted);
    const int s = scale();
    QImage image(kPictureArea.width * s, kPictureArea.height * s, QImage::Format_RGB32);
    image.setDevicePixelRatio(s);
    {
      QPainter p(&image);
      PicturePainter(PicturePainter::Glyphs::standIns)
          .paint(p, k.picture, QRegion(0, 0, kPictureArea.width, kPictureArea.height), QPalette());
    }
    std::vector<Ink> result;
    for (std::string_view name : layer.markCaps) {
      const Element& cap = *k.picture.find(name);
      const QColor fill = toQColor(cap.colour, QPalette());
      const int fillSum = fill.red() + fill.green() + fill.blue();
      const Rect& b = cap.bounds();
      Ink ink{std::string(name), markOf(cap.hint), (b.width - 2) * s, (b.height - 2) * s, {}};
      if (layer.marks) {
        EXPECT_FALSE(ink.mark.empty()) << name << " gives no mark in the " << layer.name << " layer";
      }
      for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x) {
          const QColor c(image.pixel((b.left + 1) * s + x, (b.top + 1) * s + y));
          ink.at.push_back(2 * (c.red() + c.green() + c.blue()) < fillSum);
        }
      result.push_back(std::move(ink));
    }
    return result;
  }
};

TEST_P(MarkLegibility, EveryMarkCapHasInkEnoughToRead) {
  const int s = scale();
  for (const Layer& layer : kLayers) {
    for (const Ink& ink : inkOfMarkCaps(layer)) {
      SCOPED_TRACE(testing::Message() << layer.name << " layer, " << ink.cap << " (" << ink.mark << ")");
      const QRect box = ink.bounds();
      EXPECT_GE(box.width(), 3 * s);
      EXPECT_GE(box.height(), 3 * s);
      EXPECT_GE(ink.count(), 8 * s * s);
    }
  }
}

// Sampi and the punctuation have little ink in the letters' font; drawn
// so, they were grey specks of a pixel or two.
TEST_P(MarkLegibility, SampiAndThePunctuationAreMoreThanSpecks) {
  const int s = scale();
  const Layer signs{"base", false,
                    {"ShapeTilde", "ShapeSemicolon", "ShapeApostrophe", "ShapeComma", "ShapePeriod"}, false};
  for (const Ink& ink : inkOfMarkCaps(signs)) {
    SCOPED_TRACE(ink.cap);
    const QRect box = ink.bounds();
    EXPECT_GE(box.width(), 2 * s);
    EXPECT_GE(box.height(), 3 * s);
    EXPECT_GE(ink.count(), 7 * s * s);
  }
}

// The fewest pixels in which two masks differ, over shifts of up to two
// table pixels either way, with their interiors' centres laid together.
int leastDifference(const Ink& a, const Ink& b, int s) {
  const int ox = (a.width - b.width) / 2, oy = (a.height - b.height) / 2;
  int least = a.count() + b.count();
  for (int dy = -2 * s; dy <= 2 * s; ++dy)
    for (int dx = -2 * s; dx <= 2 * s; ++dx) {
      int both = 0;
      for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
          if (a(x, y) && b(x - ox - dx, y - oy - dy)) ++both;
      least = std::min(least, a.count() + b.count() - 2 * both);
    }
  return least;
}

TEST_P(MarkLegibility, DifferentMarksLookDifferent) {
  const int s = scale();
  for (const Layer& layer : kLayers) {
    const std::vector<Ink> inks = inkOfMarkCaps(layer);
    for (std::size_t i = 0; i < inks.size(); ++i)
      for (std::size_t j = i + 1; j < inks.size(); ++j) {
        if (inks[i].mark == inks[j].mark) continue;  // narrow and wide forms share a drawing
        EXPECT_GE(leastDifference(inks[i], inks[j], s), 12 * s * s)
            << layer.name << " layer: " << inks[i].cap << " (" << inks[i].mark << ") against "
            << inks[j].cap << " (" << inks[j].mark << ")";
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Scale, MarkLegibility, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                           return "x" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace dovetta
