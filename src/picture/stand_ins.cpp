#include "picture/stand_ins.h"

namespace dovetta {
namespace {

// The spacing forms of the parts.
std::string_view breathingOf(std::uint16_t marks) {
  if (marks & font::kSmooth) return "\u1FBF";  // psili
  if (marks & font::kRough) return "\u1FFE";   // dasia
  return {};
}

std::string_view accentOf(std::uint16_t marks) {
  if (marks & font::kAcute) return "\u1FFD";       // oxia
  if (marks & font::kGrave) return "\u1FEF";       // varia
  if (marks & font::kCircumflex) return "\u1FC0";  // perispomeni
  return {};
}

}  // namespace

std::optional<StandIn> standInFor(char code) {
  const font::FontCode* f = font::fontCode(static_cast<unsigned char>(code));
  if (!f) return std::nullopt;
  if (f->kind == font::Kind::mark) {
    StandIn s{code, f->drawn, true, f->place};
    s.breathing = breathingOf(f->marks);
    if (!s.breathing.empty()) s.accent = accentOf(f->marks);
    return s;
  }
  StandIn s{code, f->unicode, false};
  s.heavy = f->kind == font::Kind::punctuation || code == '`';
  return s;
}

}  // namespace dovetta
