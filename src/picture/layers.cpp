// SPDX-License-Identifier: MIT
#include "picture/layers.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "picture/descriptions.h"

namespace dovetta {
namespace {

struct FixedTag {
  std::size_t element;
  std::int32_t tag;
};
constexpr FixedTag kFixedTags[] = {
    {at("Label8"), 0x2038},         {at("LabelHyph"), 0x5F2D},  {at("LabelEquals"), 0x2B3D},
    {at("LabelSemicolon"), 0x3A3B}, {at("LabelComma"), 0x3C2C},
};

// Keys with one label per layer: the first is shown unshifted, the second shifted.
struct LabelPair {
  std::size_t unshifted;
  std::size_t shifted;
};
constexpr LabelPair kLabelPairs[] = {
    {at("LabelBackSlash"), at("LabelIotaSubscript")},
    {at("LabelGraveLo"), at("LabelGraveUp")},
    {at("Label7Lo"), at("Label7Up")},
    {at("LabelSlashLo"), at("LabelSlashUp")},
    {at("LabelPeriodLo"), at("LabelPeriodUp")},
    {at("LabelApostropheLo"), at("LabelApostropheUp")},
};

// A switchable label is a letter label while its current caption starts with
// a Latin letter; the kind is read afresh at every call.
enum class Switchable { letters, symbols };

void setCaptions(Picture& picture, Switchable which, bool second) {
  for (std::size_t i = 0; i < picture.count(); ++i) {
    const Element& e = picture[i];
    if (!e.isLabel() || e.tag == 0) continue;
    // An empty caption counts as no letter.
    const bool letter = !e.caption.empty() && isLatinLetter(e.caption.front());
    if (letter != (which == Switchable::letters)) continue;
    const char c = static_cast<char>(second ? (e.tag >> 8) & 0xFF : e.tag & 0xFF);
    picture.setCaption(i, std::string_view(&c, 1));
  }
}

}  // namespace

// "Label" + each capital letter, found once when the program is compiled.
constexpr std::array<std::size_t, 26> kLetterLabels = [] {
  std::array<std::size_t, 26> found{};
  char name[] = "LabelA";
  for (int i = 0; i < 26; ++i) {
    name[5] = static_cast<char>('A' + i);
    found[static_cast<std::size_t>(i)] = indexOf(std::string_view(name, 6));
  }
  return found;
}();
static_assert(std::find(kLetterLabels.begin(), kLetterLabels.end(), kNoIndex) == kLetterLabels.end());

void AssignGlyphTags(Picture& picture) {
  for (int i = 0; i < 26; ++i)
    picture.setTag(kLetterLabels[static_cast<std::size_t>(i)], ('A' + i) * 256 + ('a' + i));
  for (const FixedTag& f : kFixedTags) picture.setTag(f.element, f.tag);
}

void SetLetterCase(Picture& picture, bool Upper) {
  setCaptions(picture, Switchable::letters, Upper);
  SetJKeyHint(picture, Upper);
}

void SetSymbolLayer(Picture& picture, bool Shifted) {
  for (const LayerColour& c : kLayerColours)
    picture.setColour(c.element, Shifted ? c.shifted : c.unshifted);
  setCaptions(picture, Switchable::symbols, Shifted);
  for (const LabelPair& p : kLabelPairs) {
    picture.setVisible(p.unshifted, !Shifted);
    picture.setVisible(p.shifted, Shifted);
  }
  SetSymbolHints(picture, Shifted);
}

}  // namespace dovetta
