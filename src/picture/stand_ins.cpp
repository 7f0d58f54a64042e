#include "picture/stand_ins.h"

namespace dovetta {
namespace {

constexpr bool L = false;  // a letter or punctuation
constexpr bool M = true;   // a mark

// The marks in their spacing forms, so that the parts of a breathing with
// an accent stand side by side rather than stacked on one spot.
#define PSILI "\u1FBF"
#define DASIA "\u1FFE"
#define OXIA "\u1FFD"
#define VARIA "\u1FEF"
#define PERISPOMENI "\u1FC0"
#define DIAERESIS "\u00A8"
#define MACRON "\u00AF"

constexpr StandIn kStandIns[] = {
    // Letters, after the font's keyboard map.
    {'a', "\u03B1", L}, {'b', "\u03B2", L}, {'g', "\u03B3", L}, {'d', "\u03B4", L},
    {'e', "\u03B5", L}, {'z', "\u03B6", L}, {'h', "\u03B7", L}, {'q', "\u03B8", L},
    {'i', "\u03B9", L}, {'k', "\u03BA", L}, {'l', "\u03BB", L}, {'m', "\u03BC", L},
    {'n', "\u03BD", L}, {'c', "\u03BE", L}, {'o', "\u03BF", L}, {'p', "\u03C0", L},
    {'r', "\u03C1", L}, {'s', "\u03C3", L}, {'j', "\u03C2", L}, {'t', "\u03C4", L},
    {'u', "\u03C5", L}, {'f', "\u03C6", L}, {'x', "\u03C7", L}, {'y', "\u03C8", L},
    {'w', "\u03C9", L}, {'v', "\u03DD", L},
    {'A', "\u0391", L}, {'B', "\u0392", L}, {'G', "\u0393", L}, {'D', "\u0394", L},
    {'E', "\u0395", L}, {'Z', "\u0396", L}, {'H', "\u0397", L}, {'Q', "\u0398", L},
    {'I', "\u0399", L}, {'K', "\u039A", L}, {'L', "\u039B", L}, {'M', "\u039C", L},
    {'N', "\u039D", L}, {'C', "\u039E", L}, {'O', "\u039F", L}, {'P', "\u03A0", L},
    {'R', "\u03A1", L}, {'S', "\u03A3", L}, {'J', "\u03D8", L},  // qoppa
    {'T', "\u03A4", L}, {'U', "\u03A5", L}, {'F', "\u03A6", L}, {'X', "\u03A7", L},
    {'Y', "\u03A8", L}, {'W', "\u03A9", L}, {'V', "\u03DC", L},
    {'`', "\u03E1", L},  // sampi

    // Breathings and accents. The digit and bracket keys keep their caption
    // in both layers, where only the cap colour tells narrow from wide.
    {'1', "\u1FCE", M},        // psili and oxia
    {'2', "\u1FCD", M},        // psili and varia
    {'3', "\u1FDE", M},        // dasia and oxia
    {'4', "\u1FDD", M},        // dasia and varia
    {'5', "\u1FEE", M},        // dialytika and oxia
    {'6', "\u1FED", M},        // dialytika and varia
    {'9', DASIA, M},
    {'0', PSILI, M},
    {'[', "\u1FDF", M},        // dasia and perispomeni
    {']', "\u1FCF", M},        // psili and perispomeni
    {'=', PERISPOMENI, M},     // narrow
    {'~', PERISPOMENI, M},     // wide
    {'+', DIAERESIS, M},       // narrow
    {'"', DIAERESIS, M},       // wide
    {'/', OXIA, M},
    {'\\', VARIA, M},          // narrow
    {'_', VARIA, M},           // wide
    {'|', "\u037A", M, Place::low},  // ypogegrammeni, the spacing iota subscript
    {'<', MACRON, M},          // narrow
    {'>', MACRON, M},          // wide
    {'?', "\u00A0\u0323", M, Place::low},  // sub-linear dot: no spacing form, so on a no-break space
    // The overline for nomina sacra, drawn as a macron stretched across:
    // the fonts' own overlines are hairlines.
    {'8', MACRON, M, Place::across},

    // Punctuation.
    {';', "\u037E", L},  // Greek question mark
    {':', "\u0387", L},  // the raised dot, the Greek colon
    {'\'', "\u2019", L}, // elision
    {'-', "\u2014", L},  // dash
    {',', ",", L},
    {'.', ".", L},
    {' ', " ", L},       // the blank of the shifted 8 key
};

}  // namespace

std::optional<StandIn> standInFor(char code) {
  for (const StandIn& s : kStandIns)
    if (s.code == code) return s;
  return std::nullopt;
}

}  // namespace dovetta
