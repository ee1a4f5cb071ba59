#include "text/text_rule.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "encoding/unicode.h"
#include "text/character_rule.h"
#include "text/text_blocks.h"

namespace juanzhi {

namespace {

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

bool isDigit(char byte) {
    return byte >= '0' && byte <= '9';
}

// The UTF-16 unit at `at` (even), in the given order.
char16_t unitAt(std::string_view bytes, std::size_t at, bool little) {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second);
}

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether GBK, GB18030 or Big5 bytes are whole characters of the charset:
// a lead 0x81-0xFE and a trail it may have (GBK: 0x40-0x7E, 0x80-0xFE;
// Big5: 0x40-0x7E, 0xA1-0xFE), or GB18030's four bytes (lead, digit, lead,
// digit). GBK books take those too: they walk alike, and a GBK book whose
// first four-byte character comes late is a GB18030 book. A lone high byte,
// or a pair whose second byte no character of the charset has, is text of
// another encoding or damage.
bool legacyWellFormed(std::string_view text, bool big5) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    const auto isLead = [](unsigned byte) { return byte >= 0x81 && byte <= 0xFE; };
    const auto isDigitByte = [](unsigned byte) { return byte >= 0x30 && byte <= 0x39; };
    // Eight bytes 0x81-0xFE from a character start are four whole GBK
    // pairs: runs of Chinese text are crossed eight bytes at a step.
    constexpr std::uint64_t Ones = 0x0101010101010101;
    constexpr std::uint64_t Highs = Ones * 0x80;
    const auto hasZeroByte = [](std::uint64_t word) {
        return ((word - Ones) & ~word & Highs) != 0;
    };
    const auto fourPairs = [&](std::size_t at) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + at, sizeof word);
        return (word & Highs) == Highs && !hasZeroByte(~word) && !hasZeroByte(word ^ Highs);
    };
    for (std::size_t at = asciiRunEnd(bytes, 0, size); at < size;
         at = asciiRunEnd(bytes, at, size)) {
        if (!big5) {
            while (at + 8 <= size && fourPairs(at)) {
                at += 8;
            }
            if (at >= size) {
                break;
            }
        }
        if (bytes[at] < 0x80) {
            ++at;  // the last few bytes, which the run's end is not sure of
            continue;
        }
        if (!isLead(bytes[at]) || at + 1 >= size) {
            return false;
        }
        const unsigned trail = bytes[at + 1];
        if (!big5 && isDigitByte(trail)) {
            if (at + 3 >= size || !isLead(bytes[at + 2]) || !isDigitByte(bytes[at + 3]) ||
                !gb18030FourBytes(bytes[at], trail, bytes[at + 2], bytes[at + 3])) {
                return false;
            }
            at += 4;
            continue;
        }
        const bool fits =
            (trail >= 0x40 && trail <= 0x7E) || (trail >= (big5 ? 0xA1U : 0x80U) && trail <= 0xFE);
        if (!fits) {
            return false;
        }
        at += 2;
    }
    return true;
}

}  // namespace

std::size_t TextRule::textLengthBeforeStop(std::string_view bytes) const {
    switch (charset_) {
        case Charset::Utf8:
            return std::min({bytes.find('\0'), bytes.find('\x1A'), bytes.size()});
        case Charset::Utf16Le:
        case Charset::Utf16Be: {
            const bool little = charset_ == Charset::Utf16Le;
            for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
                const char16_t unit = unitAt(bytes, at, little);
                if (unit == 0 || unit == 0x1A) {
                    return at;
                }
            }
            return bytes.size();
        }
        default:
            return juanzhi::textLengthBeforeStop(bytes);
    }
}

bool TextRule::onlyEndMarks(std::string_view bytes) const {
    if (!isUtf16()) {
        return juanzhi::onlyEndMarks(bytes);
    }
    if (bytes.size() % 2 != 0) {
        return false;
    }
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        if (unitAt(bytes, at, charset_ == Charset::Utf16Le) != 0x1A) {
            return false;
        }
    }
    return true;
}

std::size_t TextRule::unfinishedTail(std::string_view bytes) const {
    const std::size_t size = bytes.size();
    switch (charset_) {
        case Charset::Utf8: {
            // The last byte that is no continuation byte, within reach of a
            // character's length.
            for (std::size_t back = 1; back <= std::min<std::size_t>(4, size); ++back) {
                const char byte = bytes[size - back];
                if (!isContinuation(byte)) {
                    const std::size_t length = utf8SequenceLength(static_cast<unsigned char>(byte));
                    return length > back ? back : 0;
                }
            }
            return 0;
        }
        case Charset::Utf16Le:
        case Charset::Utf16Be: {
            const std::size_t odd = size % 2;
            const std::size_t whole = size - odd;
            if (whole >= 2 &&
                isHighSurrogate(unitAt(bytes, whole - 2, charset_ == Charset::Utf16Le))) {
                return odd + 2;
            }
            return odd;
        }
        default: {
            // A lead byte alone, or a four-byte character cut after its first
            // two or three bytes (they walk as a pair, then a lead).
            const std::size_t lone = size > 0 && !isCharacterStart(bytes, 0, size) ? 1 : 0;
            // Four-byte characters walk as pairs of a lead and a digit: an odd
            // run of such pairs at the end leaves one half-read.
            std::size_t end = size - lone;
            std::size_t halves = 0;
            while (end >= 2 && isDigit(bytes[end - 1]) &&
                   isHighByte(static_cast<unsigned char>(bytes[end - 2])) &&
                   isCharacterStart(bytes, 0, end - 2)) {
                ++halves;
                end -= 2;
            }
            if (halves % 2 != 0) {
                return lone + 2;
            }
            return lone;
        }
    }
}

std::size_t TextRule::find(std::string_view bytes, std::string_view pattern,
                           std::size_t from) const {
    switch (charset_) {
        case Charset::Utf8:
            // A whole character never starts inside another in well-formed text.
            return bytes.find(pattern, from);
        case Charset::Utf16Le:
        case Charset::Utf16Be:
            for (std::size_t at = bytes.find(pattern, from); at != NotFound;
                 at = bytes.find(pattern, at + 1)) {
                if (at % 2 == 0) {
                    return at;
                }
            }
            return NotFound;
        default:
            return findBytes(bytes, pattern, from);
    }
}

std::size_t TextRule::characterStartFrom(std::string_view bytes, std::size_t from,
                                         std::size_t target) const {
    target = std::max(from, target);
    if (target >= bytes.size()) {
        return bytes.size();
    }
    switch (charset_) {
        case Charset::Utf8:
            while (target < bytes.size() && isContinuation(bytes[target])) {
                ++target;
            }
            return target;
        case Charset::Utf16Le:
        case Charset::Utf16Be:
            target += target % 2;
            if (target + 1 < bytes.size() &&
                isLowSurrogate(unitAt(bytes, target, charset_ == Charset::Utf16Le))) {
                target += 2;
            }
            return std::min(target, bytes.size());
        default:
            return std::min(walkToCharacterStart(bytes, from, target), bytes.size());
    }
}

std::string_view TextRule::lineFeed() const {
    switch (charset_) {
        case Charset::Utf16Le:
            return {"\n\0", 2};
        case Charset::Utf16Be:
            return {"\0\n", 2};
        default:
            return "\n";
    }
}

std::size_t TextRule::findLineFeed(std::string_view bytes, std::size_t from) const {
    return find(bytes, lineFeed(), from);
}

bool TextRule::wellFormed(std::string_view bytes, bool last) const {
    const std::size_t checked = last ? bytes.size() - unfinishedTail(bytes) : bytes.size();
    const std::string_view whole = bytes.substr(0, checked);
    switch (charset_) {
        case Charset::Utf8:
            return utf8WellFormedPrefix(whole) == whole.size();
        case Charset::Utf16Le:
        case Charset::Utf16Be: {
            if (whole.size() % 2 != 0) {
                return false;
            }
            const bool little = charset_ == Charset::Utf16Le;
            for (std::size_t at = 0; at < whole.size(); at += 2) {
                const char16_t unit = unitAt(whole, at, little);
                if (isLowSurrogate(unit)) {
                    return false;
                }
                if (isHighSurrogate(unit)) {
                    if (at + 3 >= whole.size() || !isLowSurrogate(unitAt(whole, at + 2, little))) {
                        return false;
                    }
                    at += 2;
                }
            }
            return true;
        }
        case Charset::Big5:
            return legacyWellFormed(whole, true);
        case Charset::Gbk:
        case Charset::Gb18030:
            return legacyWellFormed(whole, false);
    }
    return true;
}

}  // namespace juanzhi
