/*
 * Builds, searches, cuts, joins and converts texts in the books' code page. Every search goes
 * through findAtCharacterStart, which lets std::string_view::find propose a match and
 * walkToCharacterStart confirm that it begins a character. Both constructors, and every result
 * built through them, end the bytes at their first NUL. textToNumber folds full-width forms to
 * ASCII, copies the number it can read into a sign-less string and leaves the parsing to
 * std::from_chars.
 */
#include "text/byte_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "text/character_rule.h"

namespace juanzhi {

namespace {

// 0-based start of the first occurrence of `pattern` (not empty) that begins
// at a character start at or after `from`, itself a character start.
// std::string_view::find does the fast scanning; the walk only confirms that
// a candidate is not the second byte of a pair.
std::size_t findAtCharacterStart(std::string_view text, std::string_view pattern,
                                 std::size_t from) {
    while (true) {
        const std::size_t candidate = text.find(pattern, from);
        if (candidate == NotFound) {
            return NotFound;
        }
        // The walk resumes from the last character start reached, so the text is walked once over
        // all candidates. When it lands past the candidate (candidate + 1 for a second byte), the
        // next find starts there.
        from = walkToCharacterStart(text, from, candidate);
        if (from == candidate) {
            return candidate;
        }
    }
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Full-width forms that readers type for digits, signs and blanks become
// their ASCII forms.
std::string foldFullWidth(std::string_view bytes) {
    std::string folded;
    folded.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        // A high byte that is the text's last byte has length 1 and is copied unchanged below.
        const std::size_t length = characterLengthAt(bytes, at);
        if (length == 2) {
            const auto lead = static_cast<unsigned char>(bytes[at]);
            const auto trail = static_cast<unsigned char>(bytes[at + 1]);
            if (lead == 0xA1 && trail == 0xA1) {
                folded.push_back(' ');
            } else if (lead == 0xA1 && trail == 0xAB) {
                folded.push_back('~');
            } else if (lead == 0xA1 && (trail == 0xEE || trail == 0xEF)) {
                folded.push_back('*');
            } else if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
                // Trail minus 0x80 gives the ASCII form: 0xA3 0xB0 becomes 0x30, the digit 0.
                folded.push_back(static_cast<char>(trail - 0x80));
            } else {
                folded.append(bytes.substr(at, 2));
            }
        } else {
            folded.push_back(bytes[at]);
        }
        at += length;
    }
    return folded;
}

}  // namespace

// With no NUL, find gives NotFound and substr(0, NotFound) keeps every byte.
ByteText::ByteText(std::string_view bytes) : bytes_(bytes.substr(0, bytes.find('\0'))) {}

ByteText ByteText::fromBuffer(std::string&& bytes) {
    ByteText text;
    text.bytes_ = std::move(bytes);
    if (const auto nul = text.bytes_.find('\0'); nul != NotFound) {
        text.bytes_.resize(nul);
    }
    return text;
}

std::size_t findText(const ByteText& text, const ByteText& pattern, std::size_t from) {
    if (pattern.empty()) {
        // An empty pattern matches at `from` itself, so `from` equal to the size still gives the
        // size.
        return from <= text.size() ? from : NotFound;
    }
    return findAtCharacterStart(text.bytes(), pattern.bytes(), from);
}

ByteText leftText(const ByteText& text, std::size_t n) {
    return ByteText(text.bytes().substr(0, n));
}

ByteText midText(const ByteText& text, std::size_t start, std::size_t length) {
    // string_view::substr throws for a start past the end, so that case returns the empty text
    // first.
    if (start >= text.size()) {
        return {};
    }
    return ByteText(text.bytes().substr(start, length));
}

std::size_t findBytes(std::string_view text, std::string_view pattern, std::size_t from) {
    return findAtCharacterStart(text, pattern, from);
}

std::string replaceAllBytes(std::string_view text, std::string_view search,
                            std::string_view replacement) {
    if (text.empty() || search.empty()) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    // Each search resumes just after the last match, so matches never overlap and inserted
    // replacements are never searched.
    for (std::size_t hit = findAtCharacterStart(text, search, 0); hit != NotFound;
         hit = findAtCharacterStart(text, search, from)) {
        result.append(text.substr(from, hit - from));
        result.append(replacement);
        from = hit + search.size();
    }
    result.append(text.substr(from));
    return result;
}

ByteText replaceAll(const ByteText& text, const ByteText& search, const ByteText& replacement) {
    // fromBuffer moves the result in and cuts it at a NUL that the replacement may bring.
    return ByteText::fromBuffer(replaceAllBytes(text.bytes(), search.bytes(), replacement.bytes()));
}

ByteText concatParts(std::initializer_list<std::string_view> parts) {
    // Summing the sizes first lets the joined string be allocated once.
    std::size_t total = 0;
    for (const auto part : parts) {
        total += part.size();
    }
    std::string joined;
    joined.reserve(total);
    for (const auto part : parts) {
        joined.append(part);
    }
    return ByteText::fromBuffer(std::move(joined));
}

ByteText numberToText(std::int32_t value) {
    return ByteText(std::to_string(value));
}

ByteText numberToText(double value) {
    // to_chars rather than printf: the decimal point must not follow the
    // user's locale.
    char digits[64];
    // Thirteen significant digits, no trailing zeros, exponent form for very large or small
    // values: 1e20 gives "1e+20".
    const auto result =
        std::to_chars(std::begin(digits), std::end(digits), value, std::chars_format::general, 13);
    return ByteText(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

double textToNumber(const ByteText& text) {
    const std::string folded = foldFullWidth(text.bytes());
    const std::size_t size = folded.size();
    std::size_t at = 0;
    while (at < size && isSpace(folded[at])) {
        ++at;
    }

    bool negative = false;
    if (at < size && (folded[at] == '+' || folded[at] == '-')) {
        negative = folded[at] == '-';
        ++at;
    }

    // A second point ends the number, so "1.2.3" reads as 1.2.
    std::string number;  // sign-less, in the form that from_chars reads
    bool pointSeen = false;
    bool digitSeen = false;
    for (; at < size; ++at) {
        const char c = folded[at];
        if (isDigit(c)) {
            digitSeen = true;
        } else if (c == '.' && !pointSeen) {
            pointSeen = true;
        } else {
            break;
        }
        number.push_back(c);
    }
    // A sign or a point with no digit, such as "-." or "", gives 0.
    if (!digitSeen) {
        return 0.0;
    }

    bool negativeExponent = false;
    // 'd' and 'D' are taken as exponent marks too; the exponent is always written with 'e' for
    // from_chars.
    if (at < size &&
        (folded[at] == 'e' || folded[at] == 'E' || folded[at] == 'd' || folded[at] == 'D')) {
        std::size_t exponentAt = at + 1;
        std::string exponent = "e";
        if (exponentAt < size && (folded[exponentAt] == '+' || folded[exponentAt] == '-')) {
            negativeExponent = folded[exponentAt] == '-';
            exponent.push_back(folded[exponentAt]);
            ++exponentAt;
        }
        // An exponent mark without digits is dropped, so "2e" and "2e+" read as 2.
        if (exponentAt < size && isDigit(folded[exponentAt])) {
            while (exponentAt < size && isDigit(folded[exponentAt])) {
                exponent.push_back(folded[exponentAt]);
                ++exponentAt;
            }
            number += exponent;
        }
    }

    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::general);
    // from_chars leaves `value` unchanged when out of range, so the exponent's sign picks 0 for
    // "1e-999" and infinity for "1e999".
    if (result.ec == std::errc::result_out_of_range) {
        value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
    }
    // The sign is applied here because from_chars does not take a leading '+'.
    return negative ? -value : value;
}

}  // namespace juanzhi
