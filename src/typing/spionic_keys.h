// SPDX-License-Identifier: MIT
#pragma once
// The rules of a keyboard that types Unicode polytonic Greek on SPIonic's
// keys, in SPIonic's order, made from the font's map with the converter as
// their judge: once a word is ended, the text holds what the converter
// gives for the same keys.
//
// While a word is typed:
// - a letter is its Greek letter at once, and a mark after a small letter
//   joins it at once, in any order and any number;
// - after a capital, an overstrike (dot below, macron, overline, dieresis,
//   iota subscript) joins it at once; a breathing or accent shows in its
//   spacing form until the next key tells where it goes: onto the capital
//   that comes next, or back onto this one;
// - marks with no letter before them show in their spacing forms, and join
//   the capital that comes next; a 7 typed to carry them is hidden after a
//   blank or at the start, and shows as the no-break space it is elsewhere;
// - Backspace after a mark takes a mark back: the last in Unicode's order.
//
// The rules cover every letter with the marks of one precomposed Unicode
// character or one more, and runs of marks that stand alone as one or two
// characters: all that Greek writing uses. Beyond that, a key types as it
// would with no rule.

#include "typing/kmx.h"

namespace dovetta::typing {

// The groups and stores of the keyboard; the caller names it.
Keyboard spionicKeyboard();

}  // namespace dovetta::typing
