// SPDX-License-Identifier: MIT
#pragma once
// The bits of Unicode the converter needs, in plain C++: UTF-8 in and out,
// Windows-1252, and canonical composition of Greek letters with their marks.

#include <optional>
#include <string>
#include <string_view>

namespace dovetta::unicode {

// The length of the valid UTF-8 sequence that starts at a byte of 0x80 or
// more, or 0 where it is not valid (overlong forms, surrogates and values
// past U+10FFFF are invalid).
std::size_t utf8SequenceLength(const char* at, const char* end);

// How many bytes from the start are whole valid UTF-8 characters; an
// unfinished character at the end is left for the next call. Sets `ok` to
// false at the first invalid byte.
std::size_t validUtf8Prefix(const char* data, std::size_t n, bool& ok);

// The code points of valid UTF-8, or nothing.
std::optional<std::u32string> decodeUtf8(std::string_view bytes);

// Windows-1252, the code page of the 8-bit files SPIonic text comes from.
// The five bytes it leaves undefined keep their values, as C1 controls.
std::u32string decodeWindows1252(std::string_view bytes);
std::string windows1252ToUtf8(std::string_view bytes);

void appendUtf8(std::string& out, char32_t c);
std::string encodeUtf8(std::u32string_view text);

// Appends a letter followed by combining marks, put in canonical order and
// composed as Unicode's normalisation form C does, in UTF-8. Only the
// compositions that give Greek letters are known; that is all the converter
// makes.
void appendComposedGreek(std::string& out, char32_t letter, std::u32string_view marks);

// The canonical decomposition of a Greek character: its base and its
// combining marks, in canonical order; a character with none is itself.
std::u32string decomposedGreek(char32_t c);

// The character that normalisation form C writes for a Greek one that
// Unicode keeps only as a canonical copy of another (U+1FFD OXIA is U+00B4);
// any other character is itself.
char32_t composedForm(char32_t c);

}  // namespace dovetta::unicode
