/*
 * Converts between UTF-8, UTF-16 bytes and UTF-16 text, failing the whole call on any malformed
 * input, and measures how much of a byte string is well-formed UTF-8. eachPoint is the shared
 * surrogate check: encodeUtf8 builds bytes from the code points it yields, while the UTF-16
 * functions pass it an empty callback only to reject lone surrogates. utf8WellFormedPrefix uses
 * asciiRunEnd, utf8SequenceLength and utf8SecondBytes for its checks.
 */
#include "encoding/unicode.h"

#include <cstring>

namespace juanzhi {

namespace {

// Walks the UTF-16 text's characters; nothing when a surrogate stands alone.
template <typename Each>
bool eachPoint(std::u16string_view text, Each each) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        // A trail surrogate reached here has no lead before it, because a paired trail is skipped
        // by the ++at below.
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (at + 1 >= text.size() || text[at + 1] < 0xDC00 || text[at + 1] > 0xDFFF) {
                return false;
            }
            // Worked example: D83D DE00 gives (0x3D << 10) + 0x200 = 0xF600, plus 0x10000 =
            // U+1F600.
            each(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                 (static_cast<char32_t>(text[at + 1]) - 0xDC00));
            ++at;
        } else {
            each(static_cast<char32_t>(unit));
        }
    }
    return true;
}

}  // namespace

std::optional<std::u16string> decodeUtf8(std::string_view bytes) {
    std::u16string text;
    // Each input byte yields at most one unit (four bytes give two units), so this reserve is
    // never outgrown.
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        char32_t point = 0;
        std::size_t length = 1;
        char32_t least = 0;
        if (byte < 0x80) {
            point = byte;
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            point = byte & 0x1F, length = 2, least = 0x80;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            point = byte & 0x0F, length = 3, least = 0x800;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            point = byte & 0x07, length = 4, least = 0x10000;
        } else {
            return std::nullopt;
        }
        // A sequence cut off by the end of the input fails the whole decode.
        if (at + length > bytes.size()) {
            return std::nullopt;
        }
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(bytes[at + i]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            point = (point << 6) | (next & 0x3F);
        }
        // `least` rejects overlong forms: E0 80 80 assembles 0, which is below 0x800. F4 90 80 80
        // assembles a value past 0x10FFFF.
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return std::nullopt;
        }
        if (point >= 0x10000) {
            // U+1F600 becomes 0xF600, split into 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
            point -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(point));
        }
        at += length;
    }
    return text;
}

std::optional<std::string> encodeUtf8(std::u16string_view text) {
    std::string bytes;
    // Three bytes per unit covers every case: a single unit needs at most three, and a surrogate
    // pair's two units need four.
    bytes.reserve(text.size() * 3);
    const bool whole = eachPoint(text, [&bytes](char32_t point) {
        if (point < 0x80) {
            bytes.push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (point >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            bytes.push_back(static_cast<char>(0xE0 | (point >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(0xF0 | (point >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
    });
    if (!whole) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::u16string> decodeUtf16(std::string_view bytes, bool littleEndian) {
    // An odd count leaves half a unit, so nothing is returned.
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        // In little-endian order, the bytes 3D D8 give 0xD83D.
        text[i] =
            static_cast<char16_t>(littleEndian ? first | (second << 8) : (first << 8) | second);
    }
    if (!eachPoint(text, [](char32_t) {})) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> encodeUtf16(std::u16string_view text, bool littleEndian) {
    // The text is validated before any byte is written, so failure never leaves partial output.
    if (!eachPoint(text, [](char32_t) {})) {
        return std::nullopt;
    }
    std::string bytes(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto low = static_cast<char>(text[i] & 0xFF);
        const auto high = static_cast<char>(text[i] >> 8);
        bytes[2 * i] = littleEndian ? low : high;
        bytes[2 * i + 1] = littleEndian ? high : low;
    }
    return bytes;
}

std::size_t utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

std::size_t asciiRunEnd(const unsigned char* bytes, std::size_t at, std::size_t size) {
    // Checks eight bytes per step by testing each byte's high bit. It stops at the start of the
    // first word holding a high byte, which may be up to seven ASCII bytes before it. memcpy reads
    // the word at any alignment.
    while (at + 8 <= size) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + at, sizeof word);
        if ((word & 0x8080808080808080) != 0) {
            break;
        }
        at += 8;
    }
    return at;
}

SecondBytes utf8SecondBytes(unsigned char lead) {
    // E0 and F0 need a higher second byte, since lower ones would be overlong. ED stops at 9F,
    // since higher ones would be surrogates. F4 stops at 8F, since higher ones would pass
    // U+10FFFF.
    return {static_cast<unsigned char>(lead == 0xE0   ? 0xA0
                                       : lead == 0xF0 ? 0x90
                                                      : 0x80),
            static_cast<unsigned char>(lead == 0xED   ? 0x9F
                                       : lead == 0xF4 ? 0x8F
                                                      : 0xBF)};
}

// Runs of ASCII and of three-byte characters (nearly all of a
// Chinese book) take the quick paths; everything else the full check.
std::size_t utf8WellFormedPrefix(std::string_view bytes) {
    const std::size_t size = bytes.size();
    const char* data = bytes.data();
    std::size_t at = 0;
    while (at < size) {
        const auto lead = static_cast<unsigned char>(data[at]);
        if (lead < 0x80) {
            // Starting at at + 1 guarantees progress. ASCII bytes that asciiRunEnd stopped short
            // of come back through this branch one at a time.
            at = asciiRunEnd(reinterpret_cast<const unsigned char*>(data), at + 1, size);
            continue;
        }
        // A three-byte character other than those led by E0 and ED, whose
        // second bytes are narrower: lead 1110xxxx, then two 10xxxxxx.
        if (at + 3 <= size && lead != 0xE0 && lead != 0xED && (lead & 0xF0) == 0xE0 &&
            ((static_cast<unsigned char>(data[at + 1]) & 0xC0) |
             ((static_cast<unsigned char>(data[at + 2]) & 0xC0) << 8)) == 0x8080) {
            at += 3;
            continue;
        }
        const std::size_t length = utf8SequenceLength(lead);
        // A length of 0 covers C0, C1, F5–FF and stray continuation bytes. A sequence running past
        // the end also stops the prefix here.
        if (length == 0 || at + length > size) {
            return at;
        }
        const auto second = static_cast<unsigned char>(data[at + 1]);
        const SecondBytes allowed = utf8SecondBytes(lead);
        if (second < allowed.low || second > allowed.high) {
            return at;
        }
        // The second byte was range-checked above; any later bytes only need the 10xxxxxx form.
        for (std::size_t i = 2; i < length; ++i) {
            if ((static_cast<unsigned char>(data[at + i]) & 0xC0) != 0x80) {
                return at;
            }
        }
        at += length;
    }
    // Reached only when the last character ends exactly at the end of the input.
    return size;
}

}  // namespace juanzhi
