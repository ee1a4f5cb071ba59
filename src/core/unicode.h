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

// The bytes a UTF-8 character led by `lead` may have second: narrower
// than any continuation byte after E0, ED, F0 and F4, so that no character
// has two forms, is a surrogate or lies past U+10FFFF.
struct SecondBytes {
    unsigned char low;
    unsigned char high;
};
SecondBytes utf8SecondBytes(unsigned char lead);

}  // namespace juanzhi
