/*
 * Reads a chapter number written in UTF-8 as a value. codePoints decodes the bytes; digitValue and
 * unitValue map each code point; chapterNumber then reads the text either digit by digit or by its
 * units. isNumeralCharacter uses the same two tables, so a character counts as a numeral exactly
 * when one of them knows it.
 */
#include "books/chapter_number.h"

#include <vector>

namespace juanzhi {

namespace {

// The cap on every number read. Each step is checked against it before the next one, so the int64
// arithmetic stays far from overflow.
constexpr std::int64_t Largest = 1'000'000'000'000;

// A digit's value, or -1.
int digitValue(char32_t c) {
    if (c >= U'0' && c <= U'9') {
        return static_cast<int>(c - U'0');
    }
    if (c >= U'０' && c <= U'９') {
        return static_cast<int>(c - U'０');
    }
    switch (c) {
        case U'零':
        case U'〇':
        case U'○':
            return 0;
        case U'一':
        case U'壹':
        case U'⼀':  // the Kangxi radical, typed for 一
            return 1;
        case U'二':
        case U'两':
        case U'兩':
        case U'贰':
        case U'貳':
        case U'⼆':
            return 2;
        case U'三':
        case U'叁':
        case U'參':
            return 3;
        case U'四':
        case U'肆':
            return 4;
        case U'五':
        case U'伍':
            return 5;
        case U'六':
        case U'陆':
        case U'陸':
            return 6;
        case U'七':
        case U'柒':
            return 7;
        case U'八':
        case U'捌':
        case U'⼋':
            return 8;
        case U'九':
        case U'玖':
            return 9;
        default:
            return -1;
    }
}

// A unit's value, or 0.
std::int64_t unitValue(char32_t c) {
    switch (c) {
        case U'十':
        case U'拾':
        case U'⼗':
            return 10;
        case U'廿':
            return 20;
        case U'卅':
            return 30;
        case U'百':
        case U'佰':
            return 100;
        case U'千':
        case U'仟':
            return 1000;
        case U'万':
        case U'萬':
            return 10'000;
        case U'亿':
        case U'億':
            return 100'000'000;
        default:
            return 0;
    }
}

std::vector<char32_t> codePoints(std::string_view utf8) {
    std::vector<char32_t> points;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        // The length comes from the lead byte alone. A sequence cut short at the end returns an
        // empty vector, which chapterNumber takes as no number.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (at + length > utf8.size()) {
            return {};
        }
        // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four.
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t i = 1; i < length; ++i) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
        }
        points.push_back(c);
        at += length;
    }
    return points;
}

}  // namespace

bool isNumeralCharacter(char32_t c) {
    return digitValue(c) >= 0 || unitValue(c) > 0;
}

std::optional<std::int64_t> chapterNumber(std::string_view utf8) {
    const std::vector<char32_t> points = codePoints(utf8);
    if (points.empty()) {
        return std::nullopt;
    }
    bool hasUnit = false;
    for (const char32_t c : points) {
        if (!isNumeralCharacter(c)) {
            return std::nullopt;
        }
        hasUnit = hasUnit || unitValue(c) > 0;
    }
    if (!hasUnit) {
        // Digit by digit: 123, 一二三, 一〇五.
        std::int64_t value = 0;
        for (const char32_t c : points) {
            // 一〇五 runs 1, then 10, then 105. The check after each digit keeps the value at most
            // Largest before the next multiplication.
            value = value * 10 + digitValue(c);
            if (value > Largest) {
                return std::nullopt;
            }
        }
        return value;
    }
    // With units: 一百二十三, 十二, 两千零五, 三万五千.
    std::int64_t total = 0;    // what the larger units (万, 亿) have gathered
    std::int64_t section = 0;  // below 万
    std::int64_t digit = -1;   // a digit waiting for its unit
    for (const char32_t c : points) {
        if (const int value = digitValue(c); value >= 0) {
            // 零 sets digit to 0, which is not above 0, so a following digit replaces it. In 两千零五,
            // 千 makes 2000, 零 waits, and 五 becomes the trailing 5, giving 2005.
            if (digit > 0) {
                return std::nullopt;  // two digits in a row among units
            }
            digit = value;
            continue;
        }
        const std::int64_t unit = unitValue(c);
        const std::int64_t below = section + (digit > 0 ? digit : 0);
        // A bare 万 or 亿 with nothing before it multiplies 1. In 三万五千, 万 takes below = 3, so total
        // becomes 30000; then 五千 adds section 5000, giving 35000.
        const std::int64_t multiplied = below == 0 ? 1 : below;
        if (unit == 100'000'000) {
            // Both checks test against Largest divided by the unit, before multiplying, so the
            // product itself never overflows.
            if (total + multiplied > Largest / unit) {
                return std::nullopt;
            }
            total = (total + multiplied) * unit;
            section = 0;
        } else if (unit == 10'000) {
            if (multiplied > Largest / unit) {
                return std::nullopt;
            }
            total += multiplied * unit;
            section = 0;
        } else if (unit == 20 || unit == 30) {
            section += unit;  // 廿, 卅 stand alone
        } else {
            // 一百二十三 builds section 100, then 120; the waiting 三 is added at the return, giving
            // 123. 十二 gives 10 + 2.
            section += (digit > 0 ? digit : 1) * unit;  // a bare 十 is ten
        }
        digit = -1;
        if (total + section > Largest) {
            return std::nullopt;
        }
    }
    return total + section + (digit > 0 ? digit : 0);
}

}  // namespace juanzhi
