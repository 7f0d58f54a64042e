#pragma once
// The ink of each caption the picture draws with its stand-ins, as the
// painter draws it on a screen at 100 % and at 200 %, made when the
// program is built (tools/glyph_images.cpp) by the painter itself from the
// fonts of the build host: a first paint at those scales copies these, and
// loads no font and fills no outline.

#include <cstddef>
#include <functional>
#include <string_view>

#include <QImage>
#include <QString>

namespace dovetta {

// The element's ink for this caption, drawn in (or from an outline of)
// this family, as one byte of coverage a pixel (Format_Alpha8) over the
// box it is drawn in, at a ratio of 1 or 2; a null image where the build
// made none.
QImage builtCoverage(std::size_t element, std::string_view caption, int ratio, const QString& family);

// Each image the build made, with the element, caption, ratio and family it was made for.
void forEachBuiltCoverage(const std::function<void(std::size_t, std::string_view, int, const QString&, const QImage&)>& visit);

}  // namespace dovetta
