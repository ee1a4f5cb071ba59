#include "core/encoding.h"

#include <array>
#include <cstring>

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

// Length of the UTF-8 character a lead byte starts; 0 for a byte that
// starts none.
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

namespace {

// The first byte at or after `at` that is not ASCII, found eight bytes at
// a time (or where fewer than eight are left).
std::size_t asciiRunEnd(const unsigned char* bytes, std::size_t at, std::size_t size) {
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

// The bytes a UTF-8 character led by `lead` may have second: narrower
// than any continuation byte after E0, ED, F0 and F4, so that no character
// has two forms, is a surrogate or lies past U+10FFFF.
struct SecondBytes {
    unsigned char low;
    unsigned char high;
};

SecondBytes utf8SecondBytes(unsigned char lead) {
    return {static_cast<unsigned char>(lead == 0xE0   ? 0xA0
                                       : lead == 0xF0 ? 0x90
                                                      : 0x80),
            static_cast<unsigned char>(lead == 0xED   ? 0x9F
                                       : lead == 0xF4 ? 0x8F
                                                      : 0xBF)};
}

}  // namespace

// Offset just past the last whole, well-formed UTF-8 prefix; the size when
// all of it is. Runs of ASCII and of three-byte characters (nearly all of a
// Chinese book) take the quick paths; everything else the full check.
std::size_t utf8WellFormedPrefix(std::string_view bytes) {
    const std::size_t size = bytes.size();
    const char* data = bytes.data();
    std::size_t at = 0;
    while (at < size) {
        const auto lead = static_cast<unsigned char>(data[at]);
        if (lead < 0x80) {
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
        if (length == 0 || at + length > size) {
            return at;
        }
        const auto second = static_cast<unsigned char>(data[at + 1]);
        const SecondBytes allowed = utf8SecondBytes(lead);
        if (second < allowed.low || second > allowed.high) {
            return at;
        }
        for (std::size_t i = 2; i < length; ++i) {
            if ((static_cast<unsigned char>(data[at + i]) & 0xC0) != 0x80) {
                return at;
            }
        }
        at += length;
    }
    return size;
}

// ---- detection ----

namespace {

// fitsText for every unit, one bit each.
const std::array<std::uint64_t, 1024>& textUnitBits() {
    static const std::array<std::uint64_t, 1024> bits = [] {
        std::array<std::uint64_t, 1024> table{};
        for (unsigned unit = 0; unit < 0x10000; ++unit) {
            if (fitsText(static_cast<char16_t>(unit))) {
                table[unit / 64] |= std::uint64_t{1} << (unit % 64);
            }
        }
        return table;
    }();
    return bits;
}

bool isPrintable(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

// Eight bytes of printable ASCII.
bool printableWord(const unsigned char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    constexpr std::uint64_t Ones = 0x0101010101010101;
    // No byte below 0x20, none at or above 0x7F.
    const std::uint64_t below = (word - Ones * 0x20) & ~word & Ones * 0x80;
    const std::uint64_t above = ((word + Ones * 0x01) | word) & Ones * 0x80;
    return (below | above) == 0;
}

}  // namespace

// Each reading is walked over the part in a loop of its own: few books hold
// a zero byte or a broken UTF-8 sequence, so most loops are short and tight.
void EncodingDetector::feed(std::string_view part) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(part.data());
    const std::size_t size = part.size();
    if (size == 0) {
        return;
    }
    for (std::size_t at = 0; at < size && start_.size() < 4; ++at) {
        start_.push_back(static_cast<char>(bytes[at]));
    }
    const bool zero = countBytes(bytes, size);
    // The units of UTF-16 are read only once a zero byte shows within the
    // window: UTF-16 text holds one in every line end and every ASCII
    // character, and nothing else needs them.
    switch (unitsState_) {
        case UnitsState::Pending: {
            const auto* const first =
                zero ? static_cast<const unsigned char*>(std::memchr(bytes, 0, size)) : nullptr;
            if (first != nullptr && bytes_ + static_cast<std::size_t>(first - bytes) < UnitWindow) {
                const auto* const head = reinterpret_cast<const unsigned char*>(head_.data());
                readUnits(head, head_.size(), 0);
                readUnits(bytes, size, bytes_);
                unitsState_ = UnitsState::Read;
                std::string().swap(head_);
            } else if (bytes_ + size >= UnitWindow) {
                unitsState_ = UnitsState::RuledOut;
                std::string().swap(head_);
            } else {
                head_.append(part);
            }
            break;
        }
        case UnitsState::Read:
            readUnits(bytes, size, bytes_);
            break;
        case UnitsState::RuledOut:
            break;
    }
    readUtf8(bytes, size);
    readPairs(bytes, size);
    bytes_ += size;
}

bool EncodingDetector::countBytes(const unsigned char* bytes, std::size_t size) {
    // Control bytes below 0x20 that no text holds: all but NUL (counted on
    // its own), tab, line feed, form feed, carriage return, 0x1A and ESC.
    constexpr std::uint32_t Controls = ~((1U << 0x00) | (1U << 0x09) | (1U << 0x0A) | (1U << 0x0C) |
                                         (1U << 0x0D) | (1U << 0x1A) | (1U << 0x1B));
    bool zero = false;
    std::uint64_t nonAscii = 0;
    bool wide = false;
    // A byte below 0x20 or 0x7F, looked at on its own.
    const auto special = [&](std::size_t at) {
        const unsigned byte = bytes[at];
        controls_ += byte < 0x20 ? (Controls >> byte) & 1U : byte == 0x7F ? 1U : 0U;
        const bool isZero = byte == 0;
        if (isZero) {
            zero = true;
            ++zeroAt_[(bytes_ + at) % 4];
            zeroRuns_ += lastWasZero_ ? 1 : 0;
        }
        lastWasZero_ = isZero;
    };
    // Eight bytes at a time: most words of a book hold no byte below 0x20,
    // which the masks tell at once.
    constexpr std::uint64_t Ones = 0x0101010101010101;
    constexpr std::uint64_t Highs = Ones * 0x80;
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + at, sizeof word);
        // The high bits, one per byte, summed into the top byte.
        nonAscii += (((word & Highs) >> 7) * Ones) >> 56;
        // A byte E0-FF: its top three bits all set.
        const std::uint64_t notTop = ~word & Ones * 0xE0;
        wide = wide || ((notTop - Ones) & ~notTop & Highs) != 0;
        // A byte below 0x20 (set high after the subtraction, high bit
        // clear before), or 0x7F (0x80 once one is added).
        const std::uint64_t low = (word - Ones * 0x20) & ~word & Highs;
        const std::uint64_t del = ((word & ~Highs) + Ones) & ~word & Highs;
        if ((low | del) == 0) {
            lastWasZero_ = false;
            continue;
        }
        for (std::size_t byte = at; byte < at + 8; ++byte) {
            special(byte);
        }
    }
    for (; at < size; ++at) {
        nonAscii += bytes[at] >> 7;
        wide = wide || bytes[at] >= 0xE0;
        special(at);
    }
    nonAscii_ += nonAscii;
    utf8Wide_ = utf8Wide_ || wide;
    return zero;
}

void EncodingDetector::readUnits(const unsigned char* bytes, std::size_t size,
                                 std::uint64_t offset) {
    const auto& fits = textUnitBits();
    const auto fitting = [&fits](unsigned unit) { return (fits[unit / 64] >> (unit % 64)) & 1U; };
    // Counted in locals, kept in registers.
    std::uint64_t units = 0;
    std::uint64_t asciiPairs = 0;
    std::uint64_t little = 0;
    std::uint64_t big = 0;
    // Whether the unit was two printable ASCII bytes.
    const auto unit = [&](unsigned char first, unsigned char second) {
        ++units;
        if (isPrintable(first) && isPrintable(second)) {
            ++asciiPairs;
            return true;
        }
        little += fitting(first | (second << 8));
        big += fitting((first << 8) | second);
        return false;
    };
    std::size_t at = 0;
    if (offset % 2 != 0 && size > 0) {
        unit(unitByte_, bytes[0]);
        at = 1;
    }
    while (at + 1 < size) {
        const bool ascii = unit(bytes[at], bytes[at + 1]);
        at += 2;
        // Runs of printable ASCII: pairs of it, either way round.
        while (ascii && at + 8 <= size && printableWord(bytes + at)) {
            units += 4;
            asciiPairs += 4;
            at += 8;
        }
    }
    if (at < size) {
        unitByte_ = bytes[at];
    }
    units_ += units;
    asciiPairs_ += asciiPairs;
    textUnits_[0] += little;
    textUnits_[1] += big;
}

void EncodingDetector::readUtf8(const unsigned char* bytes, std::size_t size) {
    std::size_t at = 0;
    // A character begun in the part before.
    for (; at < size && utf8Valid_ && utf8Needed_ > 0; ++at) {
        readUtf8Byte(bytes[at]);
    }
    if (!utf8Valid_ || at == size) {
        return;
    }
    const std::string_view rest(reinterpret_cast<const char*>(bytes) + at, size - at);
    // What follows the whole characters is the start of one, or no UTF-8.
    for (std::size_t tail = at + utf8WellFormedPrefix(rest); tail < size && utf8Valid_; ++tail) {
        readUtf8Byte(bytes[tail]);
    }
}

void EncodingDetector::readUtf8Byte(unsigned char byte) {
    if (utf8Needed_ == 0) {
        if (byte < 0x80) {
            return;
        }
        utf8Needed_ = static_cast<int>(utf8SequenceLength(byte)) - 1;
        if (utf8Needed_ < 0) {
            utf8Valid_ = false;
            utf8Needed_ = 0;
            return;
        }
        const SecondBytes allowed = utf8SecondBytes(byte);
        utf8Low_ = allowed.low;
        utf8High_ = allowed.high;
    } else if (byte < utf8Low_ || byte > utf8High_) {
        utf8Valid_ = false;
    } else {
        --utf8Needed_;
        utf8Low_ = 0x80, utf8High_ = 0xBF;
    }
}

namespace {

// What a byte says as the second of a pair.
enum TrailClass : unsigned char {
    BadTrail = 1,   // no GBK character ends so
    LowTrail = 2,   // 0x40-0x7E
    Big5Trail = 4,  // a Big5 character may end so
    HighTrail = 8,  // 0xA1 and above
};

// What a byte says as the first of a pair.
enum LeadClass : unsigned char {
    Big5Lead = 1,      // A1-F9
    Big5Frequent = 2,  // A4-C6: Big5's frequent characters, A440-C67E
    GbFrequent = 4,    // B0-D7: GB2312's first level, B0A1-D7FE
};

constexpr std::array<unsigned char, 256> TrailClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned char& of = classes[byte];
        of |= byte < 0x40 || byte == 0x7F || byte == 0xFF ? BadTrail : 0;
        of |= byte >= 0x40 && byte <= 0x7E ? LowTrail : 0;
        of |= (byte >= 0x40 && byte <= 0x7E) || byte >= 0xA1 ? Big5Trail : 0;
        of |= byte >= 0xA1 ? HighTrail : 0;
    }
    return classes;
}();

constexpr std::array<unsigned char, 256> LeadClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned char& of = classes[byte];
        of |= byte >= 0xA1 && byte <= 0xF9 ? Big5Lead : 0;
        of |= byte >= 0xA4 && byte <= 0xC6 ? Big5Frequent : 0;
        of |= byte >= 0xB0 && byte <= 0xD7 ? GbFrequent : 0;
    }
    return classes;
}();

// What a GBK or Big5 pair adds to the counts, packed in fields of twelve
// bits: a run of pairs is summed with one addition each.
constexpr unsigned FieldBits = 12;
constexpr std::uint64_t MostPacked = (1U << FieldBits) - 1;  // pairs before a field could overflow
enum PairField : unsigned { BadField, LowField, NotBig5Field, Big5OnlyField, GbOnlyField };

constexpr std::array<std::uint64_t, 128> PairIncrements = [] {
    std::array<std::uint64_t, 128> increments{};
    for (unsigned leadIs = 0; leadIs < 8; ++leadIs) {
        for (unsigned trailIs = 0; trailIs < 16; ++trailIs) {
            const bool big5 = (leadIs & Big5Lead) != 0 && (trailIs & Big5Trail) != 0;
            const bool big5Frequent = (leadIs & Big5Frequent) != 0;
            const bool gbFrequent = (leadIs & GbFrequent) != 0 && (trailIs & HighTrail) != 0;
            const auto field = [](bool set, PairField at) {
                return set ? std::uint64_t{1} << (at * FieldBits) : 0;
            };
            increments[leadIs << 4 | trailIs] =
                field((trailIs & BadTrail) != 0, BadField) |
                field((trailIs & LowTrail) != 0, LowField) | field(!big5, NotBig5Field) |
                field(big5 && big5Frequent && !gbFrequent, Big5OnlyField) |
                field(big5 && gbFrequent && !big5Frequent, GbOnlyField);
        }
    }
    return increments;
}();

std::uint64_t pairIncrement(unsigned char lead, unsigned char trail) {
    return PairIncrements[LeadClasses[lead] << 4 | TrailClasses[trail]];
}

// Adds `count` pairs whose increments sum to `packed`.
template <typename Counts>
void addPairs(std::uint64_t packed, std::uint64_t count, Counts& counts) {
    const auto field = [packed](PairField at) { return (packed >> (at * FieldBits)) & MostPacked; };
    counts.pairs += count;
    counts.badPairs += field(BadField);
    counts.lowTrails += field(LowField);
    counts.notBig5 += field(NotBig5Field);
    counts.big5Only += field(Big5OnlyField);
    counts.gbOnly += field(GbOnlyField);
}

}  // namespace

void EncodingDetector::readPairs(const unsigned char* bytes, std::size_t size) {
    // Counted in a local, which the loop keeps in registers: the book's
    // bytes might otherwise alias the members.
    PairCounts counts = pairCounts_;
    std::uint64_t packed = 0;
    std::uint64_t packedPairs = 0;
    for (std::size_t at = 0; at < size;) {
        if (pairState_ == 0) {
            // ASCII between characters: nothing to count.
            at = asciiRunEnd(bytes, at, size);
            if (at == size) {
                break;
            }
            // A run of whole pairs: the common case, counted without the
            // walk.
            while (at + 1 < size) {
                const unsigned char lead = bytes[at];
                const unsigned char trail = bytes[at + 1];
                if (lead < 0x81 || lead == 0xFF || (trail >= 0x30 && trail <= 0x39)) {
                    break;
                }
                packed += pairIncrement(lead, trail);
                if (++packedPairs == MostPacked) {
                    addPairs(packed, packedPairs, counts);
                    packed = packedPairs = 0;
                }
                at += 2;
            }
            if (at == size) {
                break;
            }
            if (bytes[at] < 0x80) {
                ++at;
                continue;
            }
        }
        readPairByte(bytes[at++], counts);
    }
    addPairs(packed, packedPairs, counts);
    pairCounts_ = counts;
}

void EncodingDetector::readPairByte(unsigned char byte, PairCounts& counts) {
    switch (pairState_) {
        case 0:
            if (byte == 0x80 || byte == 0xFF) {
                ++counts.badPairs;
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
            addPairs(pairIncrement(lead_, byte), 1, counts);
            break;
        case 2:
            pairState_ = byte >= 0x81 && byte <= 0xFE ? 3 : 0;
            counts.badPairs += pairState_ == 0 ? 1 : 0;
            break;
        default:
            pairState_ = 0;
            if (byte >= 0x30 && byte <= 0x39) {
                ++counts.fourBytes;
            } else {
                ++counts.badPairs;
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
        // A handful of units is too few to tell; a text with no zero byte
        // near its start is no UTF-16, and its units were not read.
        if (unitsState_ == UnitsState::Read && telling >= 4 && zeros >= 2 &&
            asciiPairs_ * 2 <= units_ && fitting * 100 >= telling * 95) {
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
    if (pairCounts_.fourBytes > 0 && pairCounts_.badPairs == 0) {
        return {{Charset::Gb18030, false}, Certainty::Sure};
    }
    // Big5 puts two characters in five, and its punctuation, on second
    // bytes 0x40-0x7E, which GBK's frequent characters never use; it has
    // no pairs in GBK's first rows, which GBK's own extra characters fill;
    // and its text falls in its frequent block far more than in GB2312's.
    if (pairCounts_.pairs >= 4 && pairCounts_.notBig5 == 0 && pairCounts_.badPairs == 0 &&
        pairCounts_.lowTrails * 5 >= pairCounts_.pairs &&
        pairCounts_.big5Only >= 2 * pairCounts_.gbOnly + 2) {
        return {{Charset::Big5, false}, Certainty::Likely};
    }
    return {{Charset::Gbk, false},
            pairCounts_.pairs >= 16 ? Certainty::Likely : Certainty::Assumed};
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
