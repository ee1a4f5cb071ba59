#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace juanzhi {

// The value of a chapter number as headings write it, in UTF-8: digits
// (ASCII or full-width), Chinese numerals with or without their units
// (一百二十三, 一二三, 十二, 两千零五), the formal ones (壹佰贰拾叁), 〇 and
// 零, and the Kangxi radicals that look like numerals (⼀, ⼆, ⼋, ⼗).
// Nothing for a text that is no number, or one past a trillion.
std::optional<std::int64_t> chapterNumber(std::string_view utf8);

// Whether a character (a code point) may be part of such a number.
bool isNumeralCharacter(char32_t c);

}  // namespace juanzhi
