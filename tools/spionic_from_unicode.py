#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Types Unicode polytonic Greek on SPIonic's keys, as a typist of the font
did: each letter's key, then the keys of its marks right after a small
letter, or right before a capital. A breathing with an accent is typed one
time as the key that gives both, another as two keys, and the narrow or
wide form of each mark by the letter it goes on, so that the text uses the
keys as people did. What has no key passes through.

    python3 tools/spionic_from_unicode.py < greek.txt > spionic.txt

Used to make the SPIonic side of the test fixtures and of the sets that
tools/reads_as_greek measures.
"""
import random
import sys
import unicodedata

LETTERS = dict(zip('αβγδεζηθικλμνξοπρσςτυφχψωϝ', 'abgdezhqiklmncoprsjtufxywv'))
LETTERS.update(zip('ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩϜ', 'ABGDEZHQIKLMNCOPRSTUFXYWV'))
SIGNS = {'\u0387': ':', '\u00B7': ':', '\u037E': ';', ';': ';', '\u02BC': "'", '\u2019': "'", "'": "'",
         '\u1FBD': "'", '\u2014': '-', '\u2013': '-', ',': ',', '.': '.', ' ': ' ', '\n': '\n'}

SMOOTH, ROUGH, ACUTE, GRAVE, CIRC, DIER, IOTA, MACRON = '\u0313', '\u0314', '\u0301', '\u0300', '\u0342', '\u0308', '\u0345', '\u0304'
# (narrow, wide) keys of each mark and of each breathing with an accent.
KEYS = {
    (SMOOTH,): ('0', ')'), (ROUGH,): ('9', '('), (ACUTE,): ('/', '&'), (GRAVE,): ('\\', '_'),
    (CIRC,): ('=', '~'), (DIER,): ('+', '"'), (IOTA,): ('|', '|'), (MACRON,): ('<', '>'),
    (SMOOTH, ACUTE): ('1', '!'), (SMOOTH, GRAVE): ('2', '@'), (ROUGH, ACUTE): ('3', '#'),
    (ROUGH, GRAVE): ('4', '$'), (DIER, ACUTE): ('5', '%'), (DIER, GRAVE): ('6', '^'),
    (ROUGH, CIRC): ('[', '{'), (SMOOTH, CIRC): (']', '}'),
}
NARROW = set('ierlt')


def marks_keys(letter, marks, rng):
    wide = 0 if letter in NARROW else 1
    order = [m for m in (MACRON, DIER, SMOOTH, ROUGH, ACUTE, GRAVE, CIRC, IOTA) if m in marks]
    keys = []
    i = 0
    while i < len(order):
        pair = tuple(order[i:i + 2])
        if len(pair) == 2 and pair in KEYS and rng.random() < 0.7:
            keys.append(KEYS[pair][wide])
            i += 2
        else:
            keys.append(KEYS[(order[i],)][wide])
            i += 1
    return ''.join(keys)


def to_spionic(text, seed=1):
    rng = random.Random(seed)
    out = []
    for ch in unicodedata.normalize('NFC', text):
        d = unicodedata.normalize('NFD', ch)
        base, marks = d[0], d[1:]
        if base in LETTERS:
            key = LETTERS[base]
            if key.isupper():
                # Breathings and accents before a capital; the overstrikes after it.
                over = ''.join(c for c in marks if c in (DIER, IOTA, MACRON))
                rest = ''.join(c for c in marks if c not in over)
                out.append(marks_keys(key, rest, rng) + key + marks_keys(key, over, rng))
            else:
                out.append(key + marks_keys(key, marks, rng))
        elif ch in SIGNS:
            out.append(SIGNS[ch])
        else:
            out.append(ch)
    return ''.join(out)


if __name__ == '__main__':
    sys.stdout.write(to_spionic(sys.stdin.read()))
