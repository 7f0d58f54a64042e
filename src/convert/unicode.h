#pragma once
// The bits of Unicode the converter needs, in plain C++: UTF-8 in and out,
// Windows-1252, and canonical composition of Greek letters with their marks.

#include <optional>
#include <string>
#include <string_view>

namespace dovetta::unicode {

// The code points of valid UTF-8 (overlong forms, surrogates and values
// past U+10FFFF are invalid), or nothing.
std::optional<std::u32string> decodeUtf8(std::string_view bytes);

// Windows-1252, the code page of the 8-bit files SPIonic text comes from.
// The five bytes it leaves undefined keep their values, as C1 controls.
std::u32string decodeWindows1252(std::string_view bytes);

void appendUtf8(std::string& out, char32_t c);
std::string encodeUtf8(std::u32string_view text);

// Appends a letter followed by combining marks, put in canonical order and
// composed as Unicode's normalisation form C does, in UTF-8. Only the
// compositions that give Greek letters are known; that is all the converter
// makes.
void appendComposedGreek(std::string& out, char32_t letter, std::u32string_view marks);

}  // namespace dovetta::unicode
