#include "core/encoding.h"

#include <array>

#include "core/code_page.h"

namespace juanzhi {

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeMark = "\xFF\xFE";
constexpr std::string_view Utf16BeMark = "\xFE\xFF";
constexpr std::string_view Gb18030Mark = "\x84\x31\x95\x33";
constexpr std::string_view Utf32LeMark{"\xFF\xFE\x00\x00", 4};
constexpr std::string_view Utf32BeMark{"\x00\x00\xFE\xFF", 4};

struct Named {
    std::string_view name;
    Encoding encoding;
    std::string_view label;
};

constexpr std::array<Named, 10> Names{{
    {"gbk", {Charset::Gbk, false}, "GBK"},
    {"gb18030", {Charset::Gb18030, false}, "GB18030"},
    {"gb18030-bom", {Charset::Gb18030, true}, "GB18030（带 BOM）"},
    {"big5", {Charset::Big5, false}, "Big5"},
    {"utf-8", {Charset::Utf8, false}, "UTF-8"},
    {"utf-8-bom", {Charset::Utf8, true}, "UTF-8（带 BOM）"},
    {"utf-16le", {Charset::Utf16Le, true}, "UTF-16LE"},
    {"utf-16be", {Charset::Utf16Be, true}, "UTF-16BE"},
    {"utf-16le-nobom", {Charset::Utf16Le, false}, "UTF-16LE（无 BOM）"},
    {"utf-16be-nobom", {Charset::Utf16Be, false}, "UTF-16BE（无 BOM）"},
}};

// A mark that stands on its own has no name above: a GBK book cannot carry
// one, so its mark makes it GB18030.
const Named& named(Encoding encoding) {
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

// ---- UTF-8 and UTF-16, which need no OS ----

std::optional<std::u16string> decodeUtf8(std::string_view bytes) {
    std::u16string text;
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
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return std::nullopt;
        }
        if (point >= 0x10000) {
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

// Walks the UTF-16 text's characters; nothing when a surrogate stands alone.
template <typename Each>
bool eachPoint(std::u16string_view text, Each each) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (at + 1 >= text.size() || text[at + 1] < 0xDC00 || text[at + 1] > 0xDFFF) {
                return false;
            }
            each(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                 (static_cast<char32_t>(text[at + 1]) - 0xDC00));
            ++at;
        } else {
            each(static_cast<char32_t>(unit));
        }
    }
    return true;
}

std::optional<std::string> encodeUtf8(std::u16string_view text) {
    std::string bytes;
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
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] =
            static_cast<char16_t>(littleEndian ? first | (second << 8) : (first << 8) | second);
    }
    if (!eachPoint(text, [](char32_t) {})) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> encodeUtf16(std::u16string_view text, bool littleEndian) {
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

// GB18030's four-byte characters: a lead, then a digit, where GBK's pairs
// never have one.
bool holdsFourByteCharacter(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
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

// Units that a Chinese or Western text is made of, read as UTF-16.
constexpr bool fitsText(char16_t unit) {
    return unit == 0x09 || unit == 0x0A || unit == 0x0D || unit == 0x1A ||
           (unit >= 0x20 && unit <= 0x7E) || (unit >= 0xA0 && unit <= 0x24F) ||
           (unit >= 0x370 && unit <= 0x4FF) || (unit >= 0x2000 && unit <= 0x2BFF) ||
           (unit >= 0x3000 && unit <= 0x30FF) || (unit >= 0x3400 && unit <= 0x4DBF) ||
           (unit >= 0x4E00 && unit <= 0x9FFF) || (unit >= 0xFF00 && unit <= 0xFFEF) ||
           unit == 0xFEFF;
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
        case Charset::Gb18030:
        case Charset::Gbk:
            return Gb18030Mark;
        case Charset::Big5:
            return {};
    }
    return {};
}

std::string_view byteOrderMark(Encoding encoding) {
    return encoding.byteOrderMark ? byteOrderMarkOf(encoding.charset) : std::string_view();
}

std::string_view encodingName(Encoding encoding) {
    return named(encoding).name;
}

std::string_view encodingLabel(Encoding encoding) {
    return named(encoding).label;
}

std::optional<Encoding> encodingNamed(std::string_view name) {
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

std::string_view encodingNames() {
    return "gbk、gb18030、gb18030-bom、big5、utf-8、utf-8-bom、utf-16le、utf-16be、"
           "utf-16le-nobom、utf-16be-nobom";
}

std::optional<std::u16string> decodeText(Charset charset, std::string_view bytes) {
    switch (charset) {
        case Charset::Gbk:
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
    if (!encoded || decodeText(to, *encoded) != decoded) {
        return std::nullopt;
    }
    return encoded;
}

// ---- detection ----

void EncodingDetector::feed(std::string_view bytes) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    const auto printable = [](const unsigned char* word) {
        for (int i = 0; i < 8; ++i) {
            if (word[i] < 0x20 || word[i] > 0x7E) {
                return false;
            }
        }
        return true;
    };
    while (at < end) {
        // Runs of printable ASCII, between two characters of every reading:
        // only counted. A book may begin with pages of them.
        if (end - at >= 8 && start_.size() >= 4 && bytes_ % 2 == 0 && utf8Needed_ == 0 &&
            pairState_ == 0 && printable(at)) {
            bytes_ += 8;
            units_ += 4;
            asciiPairs_ += 4;
            lastWasZero_ = false;
            at += 8;
            continue;
        }
        feedByte(*at++);
    }
}

void EncodingDetector::feedByte(unsigned char byte) {
    if (start_.size() < 4) {
        start_.push_back(static_cast<char>(byte));
    }
    const bool odd = bytes_ % 2 != 0;
    const std::size_t quarter = bytes_ % 4;
    ++bytes_;

    if (byte == 0) {
        ++zeroAt_[quarter];
        zeroRuns_ += lastWasZero_ ? 1 : 0;
    }
    lastWasZero_ = byte == 0;
    if (odd) {
        const auto little = static_cast<char16_t>(unitByte_ | (byte << 8));
        const auto big = static_cast<char16_t>((unitByte_ << 8) | byte);
        ++units_;
        const auto printable = [](unsigned c) { return c >= 0x20 && c <= 0x7E; };
        if (printable(unitByte_) && printable(byte)) {
            ++asciiPairs_;
        } else {
            textUnits_[0] += fitsText(little) ? 1U : 0U;
            textUnits_[1] += fitsText(big) ? 1U : 0U;
        }
    } else {
        unitByte_ = byte;
    }
    if ((byte < 0x20 && byte != 0 && byte != 0x09 && byte != 0x0A && byte != 0x0D && byte != 0x0C &&
         byte != 0x1A && byte != 0x1B) ||
        byte == 0x7F) {
        ++controls_;
    }
    if (byte >= 0x80) {
        ++nonAscii_;
    }

    // UTF-8, byte by byte.
    if (utf8Valid_) {
        if (utf8Needed_ == 0) {
            if (byte >= 0x80) {
                utf8Low_ = 0x80, utf8High_ = 0xBF;
                if (byte >= 0xC2 && byte <= 0xDF) {
                    utf8Needed_ = 1;
                } else if (byte >= 0xE0 && byte <= 0xEF) {
                    utf8Needed_ = 2;
                    utf8Low_ = byte == 0xE0 ? 0xA0 : 0x80;
                    utf8High_ = byte == 0xED ? 0x9F : 0xBF;
                } else if (byte >= 0xF0 && byte <= 0xF4) {
                    utf8Needed_ = 3;
                    utf8Low_ = byte == 0xF0 ? 0x90 : 0x80;
                    utf8High_ = byte == 0xF4 ? 0x8F : 0xBF;
                } else {
                    utf8Valid_ = false;
                }
                utf8Wide_ = utf8Wide_ || utf8Needed_ >= 2;
            }
        } else if (byte < utf8Low_ || byte > utf8High_) {
            utf8Valid_ = false;
        } else {
            --utf8Needed_;
            utf8Low_ = 0x80, utf8High_ = 0xBF;
        }
    }

    // GBK, GB18030 and Big5, pair by pair.
    switch (pairState_) {
        case 0:
            if (byte == 0x80 || byte == 0xFF) {
                ++badPairs_;
            } else if (byte > 0x80) {
                lead_ = byte;
                pairState_ = 1;
            }
            break;
        case 1:
            pairState_ = 0;
            if (byte >= 0x30 && byte <= 0x39) {
                pairState_ = 2;
                break;
            }
            ++pairs_;
            if (byte < 0x40 || byte == 0x7F || byte == 0xFF) {
                ++badPairs_;
            }
            if (byte >= 0x40 && byte <= 0x7E) {
                ++lowTrails_;
            }
            if (lead_ < 0xA1 || lead_ > 0xF9 || !((byte >= 0x40 && byte <= 0x7E) || byte >= 0xA1)) {
                ++notBig5_;
            } else {
                // Big5's frequent characters are A440-C67E; GB2312's first
                // level is B0A1-D7FE.
                const bool big5Frequent = lead_ >= 0xA4 && lead_ <= 0xC6;
                const bool gbFrequent = lead_ >= 0xB0 && lead_ <= 0xD7 && byte >= 0xA1;
                big5Only_ += big5Frequent && !gbFrequent ? 1U : 0U;
                gbOnly_ += gbFrequent && !big5Frequent ? 1U : 0U;
            }
            break;
        case 2:
            pairState_ = byte >= 0x81 && byte <= 0xFE ? 3 : 0;
            badPairs_ += pairState_ == 0 ? 1 : 0;
            break;
        default:
            pairState_ = 0;
            if (byte >= 0x30 && byte <= 0x39) {
                ++fourBytes_;
            } else {
                ++badPairs_;
            }
            break;
    }
}

bool EncodingDetector::decided() const {
    const std::uint64_t zeros = zeroAt_[0] + zeroAt_[1] + zeroAt_[2] + zeroAt_[3];
    return (start_.size() >= 4 && result(false).certainty == Certainty::Marked) ||
           (zeros > 0 && bytes_ >= 16384) || nonAscii_ >= 4096 || controls_ >= 64;
}

Detection EncodingDetector::result(bool complete) const {
    const std::string_view start = start_;
    if (start.starts_with(Utf32LeMark) || start.starts_with(Utf32BeMark)) {
        return {{}, Certainty::Marked, Unreadable::Utf32};
    }
    if (start.starts_with(Utf8Mark)) {
        return {{Charset::Utf8, true}, Certainty::Marked};
    }
    if (start.starts_with(Utf16LeMark)) {
        return {{Charset::Utf16Le, true}, Certainty::Marked};
    }
    if (start.starts_with(Utf16BeMark)) {
        return {{Charset::Utf16Be, true}, Certainty::Marked};
    }
    if (start.starts_with(Gb18030Mark)) {
        return {{Charset::Gb18030, true}, Certainty::Marked};
    }

    const std::uint64_t zeros = zeroAt_[0] + zeroAt_[1] + zeroAt_[2] + zeroAt_[3];
    if (zeros > 0) {
        // ASCII and Chinese punctuation in UTF-16 hold zero bytes; read
        // the right way round, nearly every unit is a character of a text.
        const bool oddLength = complete && bytes_ % 2 != 0;
        // Two ASCII bytes read as one unit look like a Chinese character:
        // they tell nothing, and an ASCII text with a NUL is mostly them.
        const bool little = textUnits_[0] >= textUnits_[1];
        const std::uint64_t fitting = textUnits_[little ? 0 : 1];
        const std::uint64_t telling = units_ - asciiPairs_;
        // A handful of units is too few to tell.
        if (telling >= 4 && zeros >= 2 && asciiPairs_ * 2 <= units_ &&
            fitting * 100 >= telling * 95) {
            if (oddLength) {
                return {{}, Certainty::Sure, Unreadable::DamagedUtf16};
            }
            return {{little ? Charset::Utf16Le : Charset::Utf16Be, false}, Certainty::Sure};
        }
        // UTF-32 has the two high bytes of every four zero (for every
        // character Chinese text uses), and the lowest byte hardly ever.
        const std::uint64_t groups = bytes_ / 4;
        const auto zeroPair = [&](std::size_t a, std::size_t b, std::size_t low) {
            return zeroAt_[a] * 10 >= groups * 9 && zeroAt_[b] * 10 >= groups * 9 &&
                   zeroAt_[low] * 2 < groups;
        };
        if (groups >= 2 && (zeroPair(2, 3, 0) || zeroPair(0, 1, 3))) {
            return {{}, Certainty::Likely, Unreadable::Utf32};
        }
        // Many zero bytes: UTF-16 out of step (a byte lost or added) when
        // they stand alone, as in UTF-16; data when they come in runs. A
        // few NULs in a text make it no plain text, as jobs then say.
        if (zeros >= 4 && zeros * 100 >= bytes_) {
            return {{},
                    Certainty::Likely,
                    zeroRuns_ * 3 < zeros ? Unreadable::DamagedUtf16 : Unreadable::Binary};
        }
    }
    if (controls_ * 100 >= bytes_ && controls_ > 0) {
        return {{}, Certainty::Likely, Unreadable::Binary};
    }

    if (nonAscii_ == 0) {
        return {{Charset::Gbk, false}, Certainty::Assumed};  // the same in every one
    }
    // A few GBK characters may happen to be UTF-8; Chinese in UTF-8 is
    // three bytes a character.
    const bool utf8Whole = !complete || utf8Needed_ == 0;
    if (utf8Valid_ && (utf8Wide_ || nonAscii_ >= 16)) {
        return {{Charset::Utf8, false}, utf8Whole ? Certainty::Sure : Certainty::Likely};
    }
    if (fourBytes_ > 0 && badPairs_ == 0) {
        return {{Charset::Gb18030, false}, Certainty::Sure};
    }
    // Big5 puts two characters in five, and its punctuation, on second
    // bytes 0x40-0x7E, which GBK's frequent characters never use; it has
    // no pairs in GBK's first rows, which GBK's own extra characters fill;
    // and its text falls in its frequent block far more than in GB2312's.
    if (pairs_ >= 4 && notBig5_ == 0 && badPairs_ == 0 && lowTrails_ * 5 >= pairs_ &&
        big5Only_ >= 2 * gbOnly_ + 2) {
        return {{Charset::Big5, false}, Certainty::Likely};
    }
    return {{Charset::Gbk, false}, pairs_ >= 16 ? Certainty::Likely : Certainty::Assumed};
}

Detection detectEncoding(std::string_view bytes, bool complete) {
    EncodingDetector detector;
    detector.feed(bytes);
    return detector.result(complete);
}

std::string_view certaintyLabel(Certainty certainty) {
    switch (certainty) {
        case Certainty::Marked:
            return "确定（有字节顺序标记）";
        case Certainty::Sure:
            return "确定";
        case Certainty::Likely:
            return "很可能";
        case Certainty::Assumed:
            return "默认（看不出别的编码）";
    }
    return {};
}

std::string_view unreadableLabel(Unreadable unreadable) {
    switch (unreadable) {
        case Unreadable::None:
            return {};
        case Unreadable::Binary:
            return "编码无法识别：不是文本";
        case Unreadable::Utf32:
            return "编码无法识别：UTF-32 文本不受支持";
        case Unreadable::DamagedUtf16:
            return "编码无法识别：UTF-16 文本已损坏";
    }
    return {};
}

}  // namespace juanzhi
