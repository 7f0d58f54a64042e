#include "picture/descriptions.h"

namespace dovetta {
namespace {

constexpr std::string_view kClickToChange = " Click to change keyboard state";

struct Fixed {
  std::size_t element;
  std::string_view text;
};
constexpr Fixed kFixedHints[] = {
    {at("LabelGraveLo"),       "| ` Key | sampi"},
    {at("LabelGraveUp"),       "| ~ Key | circumflex | WIDE char"},
    {at("Label7Up"),           "| & Key | acute | WIDE char"},
    {at("Label7Lo"),           "| 7 Key | non-breaking space"},
    {at("LabelIotaSubscript"), "| | Key | iota subscript"},
    {at("LabelBackSlash"),     "| \\ Key | grave | narrow char"},
    {at("ShapeRightShift"),    kClickToChange},
    {at("LabelRightShift"),    kClickToChange},
    {at("ShapeLeftShift"),     kClickToChange},
    {at("LabelLeftShift"),     kClickToChange},
    {at("ShapeCaps"),          kClickToChange},
    {at("LabelCaps"),          kClickToChange},
    {at("ShapeV"),             "| V Key | vau/digamma"},
    {at("LabelV"),             "| V Key | vau/digamma"},
    {at("LabelSlashLo"),       "| / Key | acute | narrow char"},
    {at("LabelSlashUp"),       "| ? Key | sub-linear dot | (uncertainty)"},
    {at("LabelPeriodLo"),      " . Key"},
    {at("LabelPeriodUp"),      "| > Key | macron | WIDE char"},
    {at("LabelApostropheLo"),  "| ' Key | elision mark"},
    {at("LabelApostropheUp"),  "| \" Key | dieresis | WIDE char"},
};

struct Layered {
  std::size_t element;
  std::string_view unshifted;
  std::string_view shifted;
};
// Key by key in order of assignment, the cap before its label.
constexpr Layered kLayerHints[] = {
    {at("ShapeTilde"),        "| ` Key | sampi",
                              "| ~ Key | circumflex | WIDE char"},
    {at("Shape1"),            "| 1 Key | smooth breathing + acute | narrow char",
                              "| ! Key | smooth breathing + acute | WIDE char"},
    {at("Label1"),            "| 1 Key | smooth breathing + acute | narrow char",
                              "| ! Key | smooth breathing + acute | WIDE char"},
    {at("Shape2"),            "| 2 Key | smooth breathing + grave | narrow char",
                              "| @ Key | smooth breathing + grave | WIDE char"},
    {at("Label2"),            "| 2 Key | smooth breathing + grave | narrow char",
                              "| @ Key | smooth breathing + grave | WIDE char"},
    {at("Shape3"),            "| 3 Key | rough breathing + acute | narrow char",
                              "| # Key | rough breathing + acute | WIDE char"},
    {at("Label3"),            "| 3 Key | rough breathing + acute | narrow char",
                              "| # Key | rough breathing + acute | WIDE char"},
    {at("Shape4"),            "| 4 Key | rough breathing + grave | narrow char",
                              "| $ Key | rough breathing + grave | WIDE char"},
    {at("Label4"),            "| 4 Key | rough breathing + grave | narrow char",
                              "| $ Key | rough breathing + grave | WIDE char"},
    {at("Shape5"),            "| 5 Key | dieresis+acute | narrow char",
                              "| % Key | dieresis+acute | WIDE char"},
    {at("Label5"),            "| 5 Key | dieresis+acute | narrow char",
                              "| % Key | dieresis+acute | WIDE char"},
    {at("Shape6"),            "| 6 Key | dieresis+grave | narrow char",
                              "| ^ Key | dieresis+grave | WIDE char"},
    {at("Label6"),            "| 6 Key | dieresis+grave | narrow char",
                              "| ^ Key | dieresis+grave | WIDE char"},
    {at("Shape7"),            "| 7 Key | non-breaking space",
                              "| & Key | acute | WIDE char"},
    {at("Shape8"),            "| 8 Key | overstrike for nomina sacra",
                              " * Key"},
    {at("Label8"),            "| 8 Key | overstrike for nomina sacra",
                              " * Key"},
    {at("Shape9"),            "| 9 Key | rough breathing | narrow char",
                              "| ( Key | rough breathing | WIDE char"},
    {at("Label9"),            "| 9 Key | rough breathing | narrow char",
                              "| ( Key | rough breathing | WIDE char"},
    {at("Shape0"),            "| 0 Key | smooth breathing | narrow char",
                              "| ) Key | smooth breathing | WIDE char"},
    {at("Label0"),            "| 0 Key | smooth breathing | narrow char",
                              "| ) Key | smooth breathing | WIDE char"},
    {at("ShapeHyph"),         "| - Key | dash",
                              "| _ Key | grave | WIDE char"},
    {at("LabelHyph"),         "| - Key | dash",
                              "| _ Key | grave | WIDE char"},
    {at("ShapeEquals"),       "| = Key | circumflex | narrow char",
                              "| + Key | dieresis | narrow char"},
    {at("LabelEquals"),       "| = Key | circumflex | narrow char",
                              "| + Key | dieresis | narrow char"},
    {at("ShapeOpenBracket"),  "| [ Key | rough breathing + circumflex | narrow char",
                              "| { Key | dieresis | WIDE char"},
    {at("LabelOpenBracket"),  "| [ Key | rough breathing + circumflex | narrow char",
                              "| { Key | dieresis | WIDE char"},
    {at("ShapeCloseBracket"), "| ] Key | smooth breathing + circumflex | narrow char",
                              "| } Key | smooth breathing + circumflex | WIDE char"},
    {at("LabelCloseBracket"), "| ] Key | smooth breathing + circumflex | narrow char",
                              "| } Key | smooth breathing + circumflex | WIDE char"},
    {at("ShapeBackSlash"),    "| \\ Key | grave | narrow char",
                              "| | Key | iota subscript"},
    {at("ShapeSemicolon"),    "| ; Key | question mark",
                              "| : Key | colon"},
    {at("LabelSemicolon"),    "| ; Key | question mark",
                              "| : Key | colon"},
    {at("ShapeApostrophe"),   "| ' Key | elision mark",
                              "| \" Key | dieresis | WIDE char"},
    {at("ShapeComma"),        " , Key",
                              "| < Key | macron | narrow char"},
    {at("LabelComma"),        " , Key",
                              "| < Key | macron | narrow char"},
    {at("ShapePeriod"),       " . Key",
                              "| > Key | macron | WIDE char"},
    {at("ShapeSlash"),        "| / Key | acute | narrow char",
                              "| ? Key | sub-linear dot | (uncertainty)"},
};
static_assert(std::size(kFixedHints) == 20 && std::size(kLayerHints) == 36);

constexpr std::size_t kShapeJ = at("ShapeJ");
constexpr std::size_t kLabelJ = at("LabelJ");

}  // namespace

std::string_view longestStatusText() {
  std::string_view longest;
  auto consider = [&](std::string_view hint) {
    if (longPart(hint).size() > longest.size()) longest = longPart(hint);
  };
  for (const Fixed& f : kFixedHints) consider(f.text);
  for (const Layered& l : kLayerHints) {
    consider(l.unshifted);
    consider(l.shifted);
  }
  for (const ElementRow& e : kElementTable) consider(e.hint);
  return longest;
}

void AssignFixedHints(Picture& picture) {
  for (const Fixed& f : kFixedHints) picture.setHint(f.element, f.text);
}

void SetJKeyHint(Picture& picture, bool Upper) {
  const std::string_view text = Upper ? "| J Key | qoppa" : "| J Key";
  picture.setHint(kShapeJ, text);
  picture.setHint(kLabelJ, text);
}

void SetSymbolHints(Picture& picture, bool Shifted) {
  for (const Layered& l : kLayerHints) picture.setHint(l.element, Shifted ? l.shifted : l.unshifted);
}

std::string_view statusText(const Picture& picture, ElementId under) {
  if (under < 0) return {};  // the window's own description is empty
  return longPart(picture[static_cast<std::size_t>(under)].hint);
}

}  // namespace dovetta
