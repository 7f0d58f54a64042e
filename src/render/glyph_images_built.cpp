// The coverage images made at build time, and their lookup.

#include <iterator>

#include "render/glyph_images.h"

namespace dovetta {
namespace {

struct BuiltImage {
  std::size_t element;
  std::string_view caption;
  std::string_view family;
  int ratio;
  int width, height, bytesPerLine;  // rows padded to four bytes, as QImage wants them
  std::size_t offset;               // in kImageBytes
};

// kImageBytes, and kBuiltImages ended by an entry that is none.
#include "render/glyph_images.inc"

}  // namespace

QImage builtCoverage(std::size_t element, std::string_view caption, int ratio, const QString& family) {
  for (auto i = std::begin(kBuiltImages); i + 1 != std::end(kBuiltImages); ++i)
    if (i->element == element && i->ratio == ratio && i->caption == caption &&
        QLatin1String(i->family.data(), static_cast<qsizetype>(i->family.size())) == family) {
      // Read-only: the image shares the program's bytes and never writes them.
      const auto* bytes = reinterpret_cast<const uchar*>(kImageBytes + i->offset);
      QImage image(bytes, i->width, i->height, i->bytesPerLine, QImage::Format_Alpha8);
      image.setDevicePixelRatio(ratio);
      return image;
    }
  return {};
}

void forEachBuiltCoverage(const std::function<void(std::size_t, std::string_view, int, const QString&, const QImage&)>& visit) {
  for (auto i = std::begin(kBuiltImages); i + 1 != std::end(kBuiltImages); ++i) {
    const QString family = QString::fromLatin1(i->family.data(), static_cast<qsizetype>(i->family.size()));
    visit(i->element, i->caption, i->ratio, family, builtCoverage(i->element, i->caption, i->ratio, family));
  }
}

}  // namespace dovetta
