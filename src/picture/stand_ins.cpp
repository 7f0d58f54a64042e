#include "picture/stand_ins.h"

namespace dovetta {
namespace {

constexpr bool L = false;  // a letter or punctuation
constexpr bool M = true;   // a mark

// Combining marks, after U+25CC DOTTED CIRCLE.
#define CIRCLE "\u25CC"
#define SMOOTH "\u0313"
#define ROUGH "\u0314"
#define ACUTE "\u0301"
#define GRAVE "\u0300"
#define CIRCUMFLEX "\u0342"
#define DIERESIS "\u0308"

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
    {'1', CIRCLE SMOOTH ACUTE, M},
    {'2', CIRCLE SMOOTH GRAVE, M},
    {'3', CIRCLE ROUGH ACUTE, M},
    {'4', CIRCLE ROUGH GRAVE, M},
    {'5', CIRCLE DIERESIS ACUTE, M},
    {'6', CIRCLE DIERESIS GRAVE, M},
    {'9', CIRCLE ROUGH, M},
    {'0', CIRCLE SMOOTH, M},
    {'[', CIRCLE ROUGH CIRCUMFLEX, M},
    {']', CIRCLE SMOOTH CIRCUMFLEX, M},
    {'=', CIRCLE CIRCUMFLEX, M},   // narrow
    {'~', CIRCLE CIRCUMFLEX, M},   // wide
    {'+', CIRCLE DIERESIS, M},     // narrow
    {'"', CIRCLE DIERESIS, M},     // wide
    {'/', CIRCLE ACUTE, M},
    {'\\', CIRCLE GRAVE, M},      // narrow
    {'_', CIRCLE GRAVE, M},        // wide
    {'|', CIRCLE "\u0345", M},     // iota subscript
    {'<', CIRCLE "\u0304", M},     // macron, narrow
    {'>', CIRCLE "\u0304", M},     // macron, wide
    {'?', CIRCLE "\u0323", M},     // sub-linear dot
    {'8', CIRCLE "\u0305", M},     // overline for nomina sacra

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
