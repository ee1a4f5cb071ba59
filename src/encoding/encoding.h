#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/byte_text.h"

namespace juanzhi {

// The encodings a book may be in. GBK is the books' own code page (936);
// GB18030 is GBK with its four-byte characters, which reach all of Unicode.
enum class Charset { Gbk, Gb18030, Big5, Utf8, Utf16Le, Utf16Be };

// A book's encoding: its characters' form, and whether it starts with a
// byte-order mark.
struct Encoding {
    Charset charset = Charset::Gbk;
    bool byteOrderMark = false;

    friend bool operator==(const Encoding&, const Encoding&) = default;
};

// The mark a book in `encoding` starts with; empty when it has none.
std::string_view byteOrderMark(Encoding encoding);
std::string_view byteOrderMarkOf(Charset charset);

// The name a user types and reads: "gbk", "gb18030", "gb18030-bom", "big5",
// "utf-8", "utf-8-bom", "utf-16le", "utf-16be" (UTF-16 with its mark, as
// every Windows program writes it), "utf-16le-nobom", "utf-16be-nobom".
std::string_view encodingName(Encoding encoding);
std::optional<Encoding> encodingNamed(std::string_view name);
// All the names, for a help text.
std::string_view encodingNames();

// Text in `charset` as UTF-16 and back, whole or nothing: nothing when a
// byte sequence forms no character, or a character has no form in the
// charset (a four-byte GB18030 character in GBK, a simplified one in Big5).
// A mark is neither taken off nor added.
std::optional<std::u16string> decodeText(Charset charset, std::string_view bytes);
// Whether GB18030 bytes, walked from a character's start, hold a four-byte
// character (a lead, then a digit, where GBK's pairs never have one): one
// GBK has no place for.
bool holdsFourByteCharacter(std::string_view bytes);
std::optional<std::string> encodeText(Charset charset, std::u16string_view text);

// A text in the program's code page put into `charset`; nothing when the
// charset cannot hold it.
std::optional<std::string> textInCharset(const ByteText& text, Charset charset);
// Text in `charset` in the program's code page; nothing when it holds a
// byte sequence that forms no character, or a NUL.
std::optional<ByteText> textFromCharset(Charset charset, std::string_view bytes);

// Bytes converted from one charset to another, checked to lose nothing:
// nothing when the bytes do not decode, or what they hold has no form in
// `to`, or would not read back as the same characters.
std::optional<std::string> convertText(Charset from, Charset to, std::string_view bytes);

}  // namespace juanzhi
