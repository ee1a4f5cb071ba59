/*
 * Names encodings and their byte-order marks, and converts text between charsets by way of UTF-16.
 * decodeText and encodeText are the two halves every conversion passes through: GBK, GB18030 and
 * Big5 go through the code-page layer, while UTF-8 and UTF-16 go through the Unicode helpers.
 * textInCharset and textFromCharset pair these with the program's GB18030 code page, and
 * convertText adds a read-back check. Each conversion gives nothing rather than a different text.
 */
#include "encoding/encoding.h"

#include <array>

#include "encoding/code_page.h"
#include "encoding/unicode.h"

namespace juanzhi {

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeMark = "\xFF\xFE";
constexpr std::string_view Utf16BeMark = "\xFE\xFF";
constexpr std::string_view Gb18030Mark = "\x84\x31\x95\x33";

struct Named {
    std::string_view name;
    Encoding encoding;
};

// encodingName takes the first entry equal to an encoding, and falls back to the first entry,
// "gbk", for an encoding with no entry. encodingNamed scans for the first equal name.
constexpr std::array<Named, 10> Names{{
    {"gbk", {Charset::Gbk, false}},
    {"gb18030", {Charset::Gb18030, false}},
    {"gb18030-bom", {Charset::Gb18030, true}},
    {"big5", {Charset::Big5, false}},
    {"utf-8", {Charset::Utf8, false}},
    {"utf-8-bom", {Charset::Utf8, true}},
    {"utf-16le", {Charset::Utf16Le, true}},
    {"utf-16be", {Charset::Utf16Be, true}},
    {"utf-16le-nobom", {Charset::Utf16Le, false}},
    {"utf-16be-nobom", {Charset::Utf16Be, false}},
}};

// A mark that stands on its own has no name above: a GBK book cannot carry
// one, so its mark makes it GB18030.
const Named& named(Encoding encoding) {
    // The parameter is a copy, so the caller's encoding is not changed. For example, {Gbk, true}
    // is named "gb18030-bom".
    if (encoding.charset == Charset::Gbk && encoding.byteOrderMark) {
        encoding.charset = Charset::Gb18030;
    }
    for (const Named& entry : Names) {
        if (entry.encoding == encoding) {
            return entry;
        }
    }
    return Names[0];
}

}  // namespace

std::string_view byteOrderMarkOf(Charset charset) {
    switch (charset) {
        case Charset::Utf8:
            return Utf8Mark;
        case Charset::Utf16Le:
            return Utf16LeMark;
        case Charset::Utf16Be:
            return Utf16BeMark;
        // GBK and GB18030 share one mark. Big5 has none, so byteOrderMark gives an empty view for
        // Big5 even when the flag is set.
        case Charset::Gb18030:
        case Charset::Gbk:
            return Gb18030Mark;
        case Charset::Big5:
            return {};
    }
    // Reached only for a value outside the enum.
    return {};
}

std::string_view byteOrderMark(Encoding encoding) {
    return encoding.byteOrderMark ? byteOrderMarkOf(encoding.charset) : std::string_view();
}

std::string_view encodingName(Encoding encoding) {
    return named(encoding).name;
}

std::optional<Encoding> encodingNamed(std::string_view name) {
    // Matching ignores ASCII case only. For example, "UTF8" lowers to "utf8" and is then taken as
    // "utf-8", and "UTF-16LE" gives {Utf16Le, true}.
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (lower == "utf8") {
        lower = "utf-8";
    }
    for (const Named& entry : Names) {
        if (entry.name == lower) {
            return entry.encoding;
        }
    }
    return std::nullopt;
}

bool holdsFourByteCharacter(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        // A byte below 0x80 is stepped over alone, as is a lead in the last byte. Any other lead
        // is taken with the byte after it. For example, B0 A1 is skipped as a pair, while 81 30
        // returns true at once.
        if (byte < 0x80 || at + 1 >= bytes.size()) {
            ++at;
            continue;
        }
        const auto next = static_cast<unsigned char>(bytes[at + 1]);
        if (next >= 0x30 && next <= 0x39) {
            return true;
        }
        at += 2;
    }
    return false;
}

std::string_view encodingNames() {
    return "gbk、gb18030、gb18030-bom、big5、utf-8、utf-8-bom、utf-16le、utf-16be、"
           "utf-16le-nobom、utf-16be-nobom";
}

std::optional<std::u16string> decodeText(Charset charset, std::string_view bytes) {
    switch (charset) {
        case Charset::Gbk:
        // Both GB charsets decode as GB18030, so GBK bytes holding a four-byte character still
        // decode. Only encodeText holds GBK to its two-byte pairs.
        case Charset::Gb18030:
            return legacyToUtf16(LegacyCodePage::Gb18030, bytes);
        case Charset::Big5:
            return legacyToUtf16(LegacyCodePage::Big5, bytes);
        case Charset::Utf8:
            return decodeUtf8(bytes);
        case Charset::Utf16Le:
            return decodeUtf16(bytes, true);
        case Charset::Utf16Be:
            return decodeUtf16(bytes, false);
    }
    return std::nullopt;
}

std::optional<std::string> encodeText(Charset charset, std::u16string_view text) {
    std::optional<std::string> bytes;
    switch (charset) {
        case Charset::Gbk:
        case Charset::Gb18030:
            bytes = utf16ToLegacy(LegacyCodePage::Gb18030, text);
            // The text is encoded as GB18030 and refused when any four-byte form appears in the
            // result.
            if (bytes && charset == Charset::Gbk && holdsFourByteCharacter(*bytes)) {
                return std::nullopt;
            }
            return bytes;
        case Charset::Big5:
            // The OS may give a near character for one Big5 lacks: only a text
            // that reads back the same counts.
            bytes = utf16ToLegacy(LegacyCodePage::Big5, text);
            if (bytes && legacyToUtf16(LegacyCodePage::Big5, *bytes) != text) {
                return std::nullopt;
            }
            return bytes;
        case Charset::Utf8:
            return encodeUtf8(text);
        case Charset::Utf16Le:
            return encodeUtf16(text, true);
        case Charset::Utf16Be:
            return encodeUtf16(text, false);
    }
    return std::nullopt;
}

std::optional<std::string> textInCharset(const ByteText& text, Charset charset) {
    // Code-page bytes are already GB18030, and they are valid GBK when no four-byte character
    // appears, so they are copied as they stand. They are not decoded, and so they are not
    // checked.
    if (charset == Charset::Gb18030 ||
        (charset == Charset::Gbk && !holdsFourByteCharacter(text.bytes()))) {
        return std::string(text.bytes());
    }
    const auto decoded = decodeText(Charset::Gb18030, text.bytes());
    if (!decoded) {
        return std::nullopt;
    }
    return encodeText(charset, *decoded);
}

std::optional<ByteText> textFromCharset(Charset charset, std::string_view bytes) {
    // A zero byte is refused except in UTF-16, where every ASCII character holds one. A NUL that
    // survives decoding is still refused at the next check.
    if (bytes.find('\0') != std::string_view::npos && charset != Charset::Utf16Le &&
        charset != Charset::Utf16Be) {
        return std::nullopt;
    }
    const auto decoded = decodeText(charset, bytes);
    if (!decoded || decoded->find(u'\0') != std::u16string::npos) {
        return std::nullopt;
    }
    auto encoded = encodeText(Charset::Gb18030, *decoded);
    if (!encoded) {
        return std::nullopt;
    }
    return ByteText::fromBuffer(std::move(*encoded));
}

std::optional<std::string> convertText(Charset from, Charset to, std::string_view bytes) {
    const auto decoded = decodeText(from, bytes);
    if (!decoded) {
        return std::nullopt;
    }
    auto encoded = encodeText(to, *decoded);
    // Decoding the output again and comparing it with the decoded input rejects any charset whose
    // encoder gave a different character, and not only Big5.
    if (!encoded || decodeText(to, *encoded) != decoded) {
        return std::nullopt;
    }
    return encoded;
}

}  // namespace juanzhi
