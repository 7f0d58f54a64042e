#include "picture/descriptions.h"

namespace dovetta {
namespace {

constexpr std::string_view kClickToChange = " Click to change keyboard state";

// Keys whose description follows the symbol layer, one row per key: its
// cap and the labels on it that follow the layer too, then the unshifted
// and the shifted text. A key with a pair of labels, one per layer, gives
// each label the text of its own layer for good.
struct KeyHints {
  std::size_t cap;
  std::size_t label;          // follows the layer with the cap; kNoIndex for none
  std::size_t unshiftedLabel;  // the pair, kNoIndex for none
  std::size_t shiftedLabel;
  std::string_view unshifted;
  std::string_view shifted;
};
constexpr std::size_t kNone = kNoIndex;
constexpr KeyHints kKeyHints[] = {
  {at("ShapeTilde"), kNone, at("LabelGraveLo"), at("LabelGraveUp"),
   "| ` Key | sampi", "| ~ Key | circumflex | WIDE char"},
  {at("Shape1"), at("Label1"), kNone, kNone,
   "| 1 Key | smooth breathing + acute | narrow char", "| ! Key | smooth breathing + acute | WIDE char"},
  {at("Shape2"), at("Label2"), kNone, kNone,
   "| 2 Key | smooth breathing + grave | narrow char", "| @ Key | smooth breathing + grave | WIDE char"},
  {at("Shape3"), at("Label3"), kNone, kNone,
   "| 3 Key | rough breathing + acute | narrow char", "| # Key | rough breathing + acute | WIDE char"},
  {at("Shape4"), at("Label4"), kNone, kNone,
   "| 4 Key | rough breathing + grave | narrow char", "| $ Key | rough breathing + grave | WIDE char"},
  {at("Shape5"), at("Label5"), kNone, kNone,
   "| 5 Key | dieresis+acute | narrow char", "| % Key | dieresis+acute | WIDE char"},
  {at("Shape6"), at("Label6"), kNone, kNone,
   "| 6 Key | dieresis+grave | narrow char", "| ^ Key | dieresis+grave | WIDE char"},
  {at("Shape7"), kNone, at("Label7Lo"), at("Label7Up"),
   "| 7 Key | non-breaking space", "| & Key | acute | WIDE char"},
  {at("Shape8"), at("Label8"), kNone, kNone,
   "| 8 Key | overstrike for nomina sacra", " * Key"},
  {at("Shape9"), at("Label9"), kNone, kNone,
   "| 9 Key | rough breathing | narrow char", "| ( Key | rough breathing | WIDE char"},
  {at("Shape0"), at("Label0"), kNone, kNone,
   "| 0 Key | smooth breathing | narrow char", "| ) Key | smooth breathing | WIDE char"},
  {at("ShapeHyph"), at("LabelHyph"), kNone, kNone,
   "| - Key | dash", "| _ Key | grave | WIDE char"},
  {at("ShapeEquals"), at("LabelEquals"), kNone, kNone,
   "| = Key | circumflex | narrow char", "| + Key | dieresis | narrow char"},
  {at("ShapeOpenBracket"), at("LabelOpenBracket"), kNone, kNone,
   "| [ Key | rough breathing + circumflex | narrow char", "| { Key | dieresis | WIDE char"},
  {at("ShapeCloseBracket"), at("LabelCloseBracket"), kNone, kNone,
   "| ] Key | smooth breathing + circumflex | narrow char", "| } Key | smooth breathing + circumflex | WIDE char"},
  {at("ShapeBackSlash"), kNone, at("LabelBackSlash"), at("LabelIotaSubscript"),
   "| \\ Key | grave | narrow char", "| | Key | iota subscript"},
  {at("ShapeSemicolon"), at("LabelSemicolon"), kNone, kNone,
   "| ; Key | question mark", "| : Key | colon"},
  {at("ShapeApostrophe"), kNone, at("LabelApostropheLo"), at("LabelApostropheUp"),
   "| ' Key | elision mark", "| \" Key | dieresis | WIDE char"},
  {at("ShapeComma"), at("LabelComma"), kNone, kNone,
   " , Key", "| < Key | macron | narrow char"},
  {at("ShapePeriod"), kNone, at("LabelPeriodLo"), at("LabelPeriodUp"),
   " . Key", "| > Key | macron | WIDE char"},
  {at("ShapeSlash"), kNone, at("LabelSlashLo"), at("LabelSlashUp"),
   "| / Key | acute | narrow char", "| ? Key | sub-linear dot | (uncertainty)"},
};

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
  for (const KeyHints& k : kKeyHints) {
    consider(k.unshifted);
    consider(k.shifted);
  }
  for (const ElementRow& e : kElementTable) consider(e.hint);
  return longest;
}

void AssignFixedHints(Picture& picture) {
  for (const KeyHints& k : kKeyHints) {
    if (k.unshiftedLabel == kNone) continue;
    picture.setHint(k.unshiftedLabel, k.unshifted);
    picture.setHint(k.shiftedLabel, k.shifted);
  }
  for (const Fixed& f : kFixedHints) picture.setHint(f.element, f.text);
}

void SetJKeyHint(Picture& picture, bool Upper) {
  const std::string_view text = Upper ? "| J Key | qoppa" : "| J Key";
  picture.setHint(kShapeJ, text);
  picture.setHint(kLabelJ, text);
}

void SetSymbolHints(Picture& picture, bool Shifted) {
  for (const KeyHints& k : kKeyHints) {
    const std::string_view text = Shifted ? k.shifted : k.unshifted;
    picture.setHint(k.cap, text);
    if (k.label != kNone) picture.setHint(k.label, text);
  }
}

std::string_view statusText(const Picture& picture, ElementId under) {
  if (under < 0) return {};  // the window's own description is empty
  return longPart(picture[static_cast<std::size_t>(under)].hint);
}

}  // namespace dovetta
