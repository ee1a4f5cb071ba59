#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace juanzhi {

// UTF-8 and UTF-16, which need no OS: whole or nothing, so that a byte
// sequence that forms no character, or a surrogate standing alone, gives
// nothing rather than a replacement character.
std::optional<std::u16string> decodeUtf8(std::string_view bytes);
std::optional<std::string> encodeUtf8(std::u16string_view text);
std::optional<std::u16string> decodeUtf16(std::string_view bytes, bool littleEndian);
std::optional<std::string> encodeUtf16(std::u16string_view text, bool littleEndian);

// Length of the UTF-8 character a lead byte starts; 0 for a byte that
// starts none.
std::size_t utf8SequenceLength(unsigned char lead);

// Offset just past the longest prefix of whole, well-formed UTF-8
// characters; the size when all of it is.
std::size_t utf8WellFormedPrefix(std::string_view bytes);

// The first byte at or after `at` that is not ASCII, found eight bytes at
// a time (or where fewer than eight are left).
std::size_t asciiRunEnd(const unsigned char* bytes, std::size_t at, std::size_t size);

// Whether four bytes of GB18030's form (lead, digit, lead, digit) name a
// character: one of the Basic Multilingual Plane (81308130-8431A439) or of
// the planes above it (90308130-E3329A35). The rest of the form is unused,
// and no converter takes it.
constexpr bool gb18030FourBytes(unsigned first, unsigned second, unsigned third, unsigned fourth) {
    const unsigned long index =
        (((first - 0x81UL) * 10 + (second - 0x30UL)) * 126 + (third - 0x81UL)) * 10 +
        (fourth - 0x30UL);
    return index <= 39419 || (index >= 189000 && index <= 1237575);
}

// The bytes a UTF-8 character led by `lead` may have second: narrower
// than any continuation byte after E0, ED, F0 and F4, so that no character
// has two forms, is a surrogate or lies past U+10FFFF.
struct SecondBytes {
    unsigned char low;
    unsigned char high;
};
SecondBytes utf8SecondBytes(unsigned char lead);

}  // namespace juanzhi
