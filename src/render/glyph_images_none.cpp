// No coverage images: what the program's build uses while it makes them.

#include "render/glyph_images.h"

namespace dovetta {

QImage builtCoverage(std::size_t, std::string_view, int, const QString&) { return {}; }
void forEachBuiltCoverage(const std::function<void(std::size_t, std::string_view, int, const QString&, const QImage&)>&) {}

}  // namespace dovetta
