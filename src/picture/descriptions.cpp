// SPDX-License-Identifier: MIT
#include "picture/descriptions.h"

#include <array>
#include <iterator>

#include "font/font_map.h"
#include "picture/layers.h"

namespace dovetta {
namespace {

constexpr std::string_view kClickToChange = " Click to change keyboard state";

// A key's description in one layer: a text of its own, or, for a mark key,
// made from the font map as "| 9 Key | rough breathing | narrow char", with
// a note after it where the key has one.
struct Description {
  std::string_view text;
  char mark = 0;
  std::string_view note = {};
};
constexpr Description markKey(char code, std::string_view note = {}) { return {{}, code, note}; }

// Keys whose description follows the symbol layer, one row per key: its
// cap and the labels on it that follow the layer too, then the unshifted
// and the shifted description. A key with a pair of labels, one per layer,
// gives each label the text of its own layer for good.
struct KeyHints {
  std::size_t cap;
  std::size_t label;          // follows the layer with the cap; kNoIndex for none
  std::size_t unshiftedLabel;  // the pair, kNoIndex for none
  std::size_t shiftedLabel;
  Description unshifted;
  Description shifted;
};
constexpr std::size_t kNone = kNoIndex;
constexpr KeyHints kKeyHints[] = {
  {at("ShapeTilde"), kNone, at("LabelGraveLo"), at("LabelGraveUp"), {"| ` Key | sampi"}, markKey('~')},
  {at("Shape1"), at("Label1"), kNone, kNone, markKey('1'), markKey('!')},
  {at("Shape2"), at("Label2"), kNone, kNone, markKey('2'), markKey('@')},
  {at("Shape3"), at("Label3"), kNone, kNone, markKey('3'), markKey('#')},
  {at("Shape4"), at("Label4"), kNone, kNone, markKey('4'), markKey('$')},
  {at("Shape5"), at("Label5"), kNone, kNone, markKey('5'), markKey('%')},
  {at("Shape6"), at("Label6"), kNone, kNone, markKey('6'), markKey('^')},
  {at("Shape7"), kNone, at("Label7Lo"), at("Label7Up"), {"| 7 Key | non-breaking space"}, markKey('&')},
  {at("Shape8"), at("Label8"), kNone, kNone, markKey('8'), {" * Key"}},
  {at("Shape9"), at("Label9"), kNone, kNone, markKey('9'), markKey('(')},
  {at("Shape0"), at("Label0"), kNone, kNone, markKey('0'), markKey(')')},
  {at("ShapeHyph"), at("LabelHyph"), kNone, kNone, {"| - Key | dash"}, markKey('_')},
  {at("ShapeEquals"), at("LabelEquals"), kNone, kNone, markKey('='), markKey('+')},
  {at("ShapeOpenBracket"), at("LabelOpenBracket"), kNone, kNone, markKey('['), markKey('{')},
  {at("ShapeCloseBracket"), at("LabelCloseBracket"), kNone, kNone, markKey(']'), markKey('}')},
  {at("ShapeBackSlash"), kNone, at("LabelBackSlash"), at("LabelIotaSubscript"), markKey('\\'), markKey('|')},
  {at("ShapeSemicolon"), at("LabelSemicolon"), kNone, kNone, {"| ; Key | question mark"}, {"| : Key | colon"}},
  {at("ShapeApostrophe"), kNone, at("LabelApostropheLo"), at("LabelApostropheUp"),
   {"| ' Key | elision mark"}, markKey('"')},
  {at("ShapeComma"), at("LabelComma"), kNone, kNone, {" , Key"}, markKey('<')},
  {at("ShapePeriod"), kNone, at("LabelPeriodLo"), at("LabelPeriodUp"), {" . Key"}, markKey('>')},
  {at("ShapeSlash"), kNone, at("LabelSlashLo"), at("LabelSlashUp"), markKey('/'), markKey('?', "(uncertainty)")},
};

// The made texts, kept for the life of the program as the constant texts
// the picture's descriptions point to.
struct MadeText {
  std::array<char, 64> chars{};
  std::size_t size = 0;
  constexpr void add(std::string_view s) {
    for (char c : s) chars[size++] = c;
  }
  constexpr std::string_view view() const { return {chars.data(), size}; }
};

constexpr MadeText made(const Description& d) {
  MadeText t;
  if (!d.mark) {
    t.add(d.text);
    return t;
  }
  const font::FontCode& f = font::fontCodeRow(d.mark);
  t.add("| ");
  t.add({&d.mark, 1});
  t.add(" Key | ");
  t.add(f.name);
  if (f.width == font::Width::narrow) t.add(" | narrow char");
  if (f.width == font::Width::wide) t.add(" | WIDE char");
  if (!d.note.empty()) {
    t.add(" | ");
    t.add(d.note);
  }
  return t;
}

constexpr std::size_t kKeyCount = std::size(kKeyHints);
constexpr std::array<std::array<MadeText, 2>, kKeyCount> kMadeTexts = [] {
  std::array<std::array<MadeText, 2>, kKeyCount> texts{};
  for (std::size_t i = 0; i < kKeyCount; ++i) texts[i] = {made(kKeyHints[i].unshifted), made(kKeyHints[i].shifted)};
  return texts;
}();

constexpr std::string_view unshiftedText(std::size_t key) { return kMadeTexts[key][0].view(); }
constexpr std::string_view shiftedText(std::size_t key) { return kMadeTexts[key][1].view(); }

// Every mark key of the font has a description, made from its row.
constexpr bool everyMarkKeyDescribed() {
  for (const font::FontCode& f : font::kFontCodes) {
    if (f.kind != font::Kind::mark) continue;
    bool found = false;
    for (const KeyHints& k : kKeyHints) found = found || k.unshifted.mark == f.code || k.shifted.mark == f.code;
    if (!found) return false;
  }
  for (const KeyHints& k : kKeyHints)
    for (const Description& d : {k.unshifted, k.shifted})
      if (d.mark && (!font::hasFontCode(d.mark) || font::fontCodeRow(d.mark).kind != font::Kind::mark))
        return false;
  return true;
}
static_assert(everyMarkKeyDescribed());

// A cap's colour tells the width of the mark its key gives in each layer:
// yellow for narrow letters, red for wide ones, silver for any other key.
// The shifted hyphen key is drawn silver as designed, though its grave is wide.
constexpr char kWideOnSilver = '_';

constexpr Colour capColour(std::size_t cap, bool shifted) {
  for (const LayerColour& c : kLayerColours)
    if (c.element == cap) return shifted ? c.shifted : c.unshifted;
  return kElementTable[cap].colour;
}

constexpr bool capColoursTellTheWidths() {
  for (const KeyHints& k : kKeyHints)
    for (bool shifted : {false, true}) {
      const char code = (shifted ? k.shifted : k.unshifted).mark;
      const font::Width width = code ? font::fontCodeRow(code).width : font::Width::none;
      const Colour expected = width == font::Width::narrow ? clYellow
                              : width == font::Width::wide && code != kWideOnSilver ? clRed
                                                                                   : clSilver;
      if (capColour(k.cap, shifted) != expected) return false;
    }
  return true;
}
static_assert(capColoursTellTheWidths(), "a mark key's cap colour and its width disagree");

// The other descriptions that stay fixed once the window is created.
struct Fixed {
  std::size_t element;
  std::string_view text;
};
constexpr Fixed kFixedHints[] = {
    {at("ShapeRightShift"), kClickToChange}, {at("LabelRightShift"), kClickToChange},
    {at("ShapeLeftShift"), kClickToChange},  {at("LabelLeftShift"), kClickToChange},
    {at("ShapeCaps"), kClickToChange},       {at("LabelCaps"), kClickToChange},
    {at("ShapeV"), "| V Key | vau/digamma"}, {at("LabelV"), "| V Key | vau/digamma"},
};

// The 36 elements whose description follows the layer.
constexpr std::size_t layeredCount() {
  std::size_t n = 0;
  for (const KeyHints& k : kKeyHints) n += k.label == kNone ? 1 : 2;
  return n;
}
static_assert(layeredCount() == 36);

constexpr std::size_t kShapeJ = at("ShapeJ");
constexpr std::size_t kLabelJ = at("LabelJ");

}  // namespace

std::string_view longestStatusText() {
  std::string_view longest;
  auto consider = [&](std::string_view hint) {
    if (longPart(hint).size() > longest.size()) longest = longPart(hint);
  };
  for (const Fixed& f : kFixedHints) consider(f.text);
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    consider(unshiftedText(i));
    consider(shiftedText(i));
  }
  for (const ElementRow& e : kElementTable) consider(e.hint);
  return longest;
}

void AssignFixedHints(Picture& picture) {
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    const KeyHints& k = kKeyHints[i];
    if (k.unshiftedLabel == kNone) continue;
    picture.setHint(k.unshiftedLabel, unshiftedText(i));
    picture.setHint(k.shiftedLabel, shiftedText(i));
  }
  for (const Fixed& f : kFixedHints) picture.setHint(f.element, f.text);
}

void SetJKeyHint(Picture& picture, bool Upper) {
  const std::string_view text = Upper ? "| J Key | qoppa" : "| J Key";
  picture.setHint(kShapeJ, text);
  picture.setHint(kLabelJ, text);
}

void SetSymbolHints(Picture& picture, bool Shifted) {
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    const KeyHints& k = kKeyHints[i];
    const std::string_view text = Shifted ? shiftedText(i) : unshiftedText(i);
    picture.setHint(k.cap, text);
    if (k.label != kNone) picture.setHint(k.label, text);
  }
}

std::string_view statusText(const Picture& picture, ElementId under) {
  if (under < 0) return {};  // the window's own description is empty
  return longPart(picture[static_cast<std::size_t>(under)].hint);
}

}  // namespace dovetta
