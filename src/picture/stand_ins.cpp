#include "picture/stand_ins.h"

namespace dovetta {

std::optional<StandIn> standInFor(char code) {
  const font::FontCode* f = font::fontCode(static_cast<unsigned char>(code));
  if (!f) return std::nullopt;
  if (f->kind == font::Kind::mark) return StandIn{code, f->drawn, true, f->place};
  return StandIn{code, f->unicode, false};
}

}  // namespace dovetta
