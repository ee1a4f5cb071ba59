#include "encoding/encoding_detector.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "encoding/common_characters.h"
#include "encoding/encoding.h"
#include "encoding/unicode.h"

namespace juanzhi {

namespace {

constexpr std::string_view Utf32LeMark{"\xFF\xFE\x00\x00", 4};
constexpr std::string_view Utf32BeMark{"\x00\x00\xFE\xFF", 4};

// Zero bytes next to another that make a file data: UTF-16 text has one
// only where a unit ending in zero meets one starting with it.
constexpr std::uint64_t NulRunsOfData = 1024;

// Units that a Chinese or Western text is made of, read as UTF-16.
constexpr bool fitsText(char16_t unit) {
    return unit == 0x09 || unit == 0x0A || unit == 0x0D || unit == 0x1A ||
           (unit >= 0x20 && unit <= 0x7E) || (unit >= 0xA0 && unit <= 0x24F) ||
           (unit >= 0x370 && unit <= 0x4FF) || (unit >= 0x2000 && unit <= 0x2BFF) ||
           (unit >= 0x3000 && unit <= 0x30FF) || (unit >= 0x3400 && unit <= 0x4DBF) ||
           (unit >= 0x4E00 && unit <= 0x9FFF) || (unit >= 0xFF00 && unit <= 0xFFEF) ||
           unit == 0xFEFF;
}

// Hanzi and the full-width punctuation written between them.
constexpr bool chineseUnit(unsigned unit) {
    return (unit >= 0x3400 && unit <= 0x9FFF) || (unit >= 0x3000 && unit <= 0x303F) ||
           (unit >= 0xFF00 && unit <= 0xFFEF);
}

}  // namespace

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

// 1 when a unit, read as UTF-16, fits a text: its bit in textUnitBits.
std::uint64_t unitFits(const std::array<std::uint64_t, 1024>& fits, unsigned unit) {
    return (fits[unit / 64] >> (unit % 64)) & 1U;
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
    if (start_.size() < StartBytes) {
        start_.append(part.substr(0, StartBytes - start_.size()));
    }
    // Once decided, only the readings that could still contradict the
    // decision are walked: the counts of single bytes (NUL, controls, high
    // bytes) have done their part, and a job's reading checks each byte.
    const bool zero = !confirming_ && countBytes(bytes, size);
    if (confirming_ && !endBytesLater_) {
        endBytesLater_ =
            std::memchr(bytes, 0, size) != nullptr || std::memchr(bytes, 0x1A, size) != nullptr;
    }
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
        endMarks_ += byte == 0x1A ? 1U : 0U;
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
        const auto low = static_cast<unsigned>(first);
        const auto high = static_cast<unsigned>(second);
        little += unitFits(fits, low | (high << 8U));
        big += unitFits(fits, (low << 8U) | high);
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

void EncodingDetector::countWide(std::string_view wellFormed) {
    // In well-formed UTF-8 only the lead of a three- or four-byte character
    // is E0 or above.
    for (const char byte : wellFormed) {
        utf8StretchWide_ += static_cast<unsigned char>(byte) >= 0xE0 ? 1 : 0;
    }
}

void EncodingDetector::endStretch() {
    utf8Stretches_ += utf8StretchWide_ >= StretchWide ? 1 : 0;
    utf8StretchWide_ = 0;
}

void EncodingDetector::readUtf8(const unsigned char* bytes, std::size_t size) {
    std::size_t at = 0;
    while (at < size && !utf8RuledOut_) {
        // A character begun before, or after a break, byte by byte.
        for (; at < size && utf8Needed_ > 0 && !utf8RuledOut_; ++at) {
            readUtf8Byte(bytes[at], bytes_ + at);
        }
        if (at == size || utf8RuledOut_) {
            return;
        }
        const std::string_view rest(reinterpret_cast<const char*>(bytes) + at, size - at);
        const std::size_t whole = utf8WellFormedPrefix(rest);
        if (bytes_ + at < StretchWindow) {
            countWide(rest.substr(0, whole));
        }
        at += whole;
        // What follows the whole characters is the start of one, cut by
        // the part's end, or a break.
        if (at < size) {
            readUtf8Byte(bytes[at], bytes_ + at);
            ++at;
        }
    }
}

void EncodingDetector::readUtf8Byte(unsigned char byte, std::uint64_t at) {
    if (utf8Needed_ > 0) {
        if (byte >= utf8Low_ && byte <= utf8High_) {
            --utf8Needed_;
            ++utf8Seen_;
            utf8Low_ = 0x80, utf8High_ = 0xBF;
            return;
        }
        // The character broke off: its bytes so far are bad, and this one
        // starts afresh.
        utf8BadBytes_ += static_cast<std::uint64_t>(utf8Seen_);
        ++utf8Breaks_;
        endStretch();
        utf8Needed_ = 0;
    }
    if (byte >= 0x80) {
        const int needed = static_cast<int>(utf8SequenceLength(byte)) - 1;
        if (needed <= 0) {
            ++utf8BadBytes_;
            ++utf8Breaks_;
            endStretch();
        } else {
            utf8StretchWide_ += needed >= 2 && at < StretchWindow ? 1 : 0;
            utf8Needed_ = needed;
            utf8Seen_ = 1;
            const SecondBytes allowed = utf8SecondBytes(byte);
            utf8Low_ = allowed.low;
            utf8High_ = allowed.high;
        }
    }
    // Other text breaks every few bytes: past a break in every 256 bytes,
    // it is no UTF-8, damaged or not, and is walked no further.
    if (utf8Breaks_ >= 16 && utf8Breaks_ * 256 > at + 1) {
        utf8RuledOut_ = true;
        utf8Needed_ = 0;
    }
}

namespace {

// What a byte says as the second of a pair.
enum TrailClass : unsigned char {
    BadTrail = 1,        // no GBK character ends so
    LowTrail = 2,        // 0x40-0x7E
    Big5Trail = 4,       // a Big5 character may end so
    HighTrail = 8,       // 0xA1 and above
    HiraganaTrail = 16,  // 0x9F-0xF1: Shift-JIS hiragana, after 0x82
    KatakanaTrail = 32,  // 0x40-0x96: Shift-JIS katakana, after 0x83
    EucKanaTrail = 64,   // 0xA1-0xF6: EUC-JP kana, after 0xA4 and 0xA5
    BoxTrail = 128,      // 0xA4-0xEF: GBK's box-drawing characters, after 0xA9
};

// What a byte says as the first of a pair: flags, and in the top three
// bits the rows of other scripts' code pages it leads.
enum LeadClass : unsigned short {
    Big5Lead = 1,         // A1-F9
    Big5Frequent = 2,     // A4-C6: Big5's frequent characters, A440-C67E
    GbFrequent = 4,       // B0-D7: GB2312's first level, B0A1-D7FE
    Big5FrequentEnd = 8,  // C6: the frequent block ends at C67E
    GbHanzi = 16,         // B0-F7: GB2312's hanzi, B0A1-F7FE
    GbPunctuation = 32,   // A1-A3: punctuation GBK and Big5 both use
    BoxLead = 512,        // A9: GBK's box-drawing row (above the rows' bits)
    DrawingLead = 1024,   // A8: GBK's double lines on trails 0x40-0x7E
};
enum LeadRows : unsigned char {
    OtherRows,
    HiraganaRow,     // 0x82 in Shift-JIS
    KatakanaRow,     // 0x83 in Shift-JIS
    EucKanaRows,     // 0xA4, 0xA5 in EUC-JP
    HangulRows,      // 0xB0-0xC8 in EUC-KR
    PastHangulRows,  // 0xC9-0xFE
};
constexpr unsigned RowsShift = 6;
constexpr unsigned RowsMask = 7;

constexpr std::array<unsigned short, 256> TrailFlags = [] {
    std::array<unsigned short, 256> classes{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned short& of = classes[byte];
        of |= byte < 0x40 || byte == 0x7F || byte == 0xFF ? BadTrail : 0;
        of |= byte >= 0x40 && byte <= 0x7E ? LowTrail : 0;
        of |= (byte >= 0x40 && byte <= 0x7E) || byte >= 0xA1 ? Big5Trail : 0;
        of |= byte >= 0xA1 ? HighTrail : 0;
        of |= byte >= 0x9F && byte <= 0xF1 ? HiraganaTrail : 0;
        of |= byte >= 0x40 && byte <= 0x96 ? KatakanaTrail : 0;
        of |= byte >= 0xA1 && byte <= 0xF6 ? EucKanaTrail : 0;
        of |= byte >= 0xA4 && byte <= 0xEF ? BoxTrail : 0;
    }
    return classes;
}();

constexpr std::array<unsigned short, 256> LeadFlags = [] {
    std::array<unsigned short, 256> classes{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned short& of = classes[byte];
        of |= byte >= 0xA1 && byte <= 0xF9 ? Big5Lead : 0;
        of |= byte >= 0xA4 && byte <= 0xC6 ? Big5Frequent : 0;
        of |= byte >= 0xB0 && byte <= 0xD7 ? GbFrequent : 0;
        of |= byte == 0xC6 ? Big5FrequentEnd : 0;
        of |= byte >= 0xB0 && byte <= 0xF7 ? GbHanzi : 0;
        of |= byte >= 0xA1 && byte <= 0xA3 ? GbPunctuation : 0;
        of |= byte == 0xA9 ? BoxLead : 0;
        of |= byte == 0xA8 ? DrawingLead : 0;
        const LeadRows rows = byte == 0x82                   ? HiraganaRow
                              : byte == 0x83                 ? KatakanaRow
                              : byte == 0xA4 || byte == 0xA5 ? EucKanaRows
                              : byte >= 0xB0 && byte <= 0xC8 ? HangulRows
                              : byte >= 0xC9 && byte != 0xFF ? PastHangulRows
                                                             : OtherRows;
        of |= static_cast<unsigned short>(rows << RowsShift);
    }
    return classes;
}();

// What a GBK or Big5 pair adds to the counts, packed in fields of five
// bits: a run of pairs is summed with one lookup and one addition each.
constexpr unsigned FieldBits = 5;
constexpr std::uint64_t MostPacked = (1U << FieldBits) - 1;  // pairs before a field could overflow
enum PairField : unsigned {
    BadField,
    LowField,
    NotBig5Field,
    Big5OnlyField,
    GbOnlyField,
    KanaField,
    EucKanaField,
    HangulField,
    PastHangulField,
    Big5BlockField,
    GbHanziField,
    GbPunctuationField,
};
static_assert((GbPunctuationField + 1) * FieldBits <= 64);

// The combinations of flags that bytes have, numbered, so that the
// increments of every pair fit in a table of 16 by 16.
struct Numbered {
    std::array<unsigned char, 256> of{};     // each byte's number
    std::array<unsigned short, 16> flags{};  // each number's flags
};

constexpr Numbered numbered(const std::array<unsigned short, 256>& flags) {
    Numbered result;
    unsigned count = 0;
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned number = 0;
        while (number < count && result.flags[number] != flags[byte]) {
            ++number;
        }
        if (number == count) {
            if (count == result.flags.size()) {
                throw "more combinations of flags than numbers";
            }
            result.flags[count++] = flags[byte];
        }
        result.of[byte] = static_cast<unsigned char>(number);
    }
    return result;
}

constexpr Numbered Leads = numbered(LeadFlags);
constexpr Numbered Trails = numbered(TrailFlags);

constexpr std::array<std::uint64_t, 256> PairIncrements = [] {
    std::array<std::uint64_t, 256> increments{};
    for (unsigned lead = 0; lead < 16; ++lead) {
        for (unsigned trail = 0; trail < 16; ++trail) {
            const unsigned leadIs = Leads.flags[lead];
            const unsigned trailIs = Trails.flags[trail];
            const bool big5 = (leadIs & Big5Lead) != 0 && (trailIs & Big5Trail) != 0;
            const bool big5Frequent = (leadIs & Big5Frequent) != 0;
            const bool gbFrequent = (leadIs & GbFrequent) != 0 && (trailIs & HighTrail) != 0;
            const auto rows = static_cast<LeadRows>((leadIs >> RowsShift) & RowsMask);
            // Tables drawn in GBK's box characters fall in Big5's frequent
            // block, its double lines (═ ║ ╔) on Big5's trails 0x40-0x7E
            // too: they say nothing for Big5. (Big5 loses a few of its
            // frequent hanzi as signs, 沒 and 每 among them, and keeps the
            // rest.)
            const bool box = ((leadIs & BoxLead) != 0 && (trailIs & BoxTrail) != 0) ||
                             ((leadIs & DrawingLead) != 0 && (trailIs & LowTrail) != 0);
            const bool kana = (rows == HiraganaRow && (trailIs & HiraganaTrail) != 0) ||
                              (rows == KatakanaRow && (trailIs & KatakanaTrail) != 0);
            const bool highTrail = (trailIs & HighTrail) != 0 && (trailIs & BadTrail) == 0;
            const bool hangul = rows == HangulRows && highTrail;
            const bool big5Block = big5 && big5Frequent && !box &&
                                   ((leadIs & Big5FrequentEnd) == 0 || (trailIs & LowTrail) != 0);
            const auto field = [](bool set, PairField at) {
                return set ? std::uint64_t{1} << (at * FieldBits) : 0;
            };
            increments[lead << 4 | trail] =
                field((trailIs & BadTrail) != 0, BadField) |
                field((trailIs & LowTrail) != 0 && !box, LowField) | field(!big5, NotBig5Field) |
                field(big5 && big5Frequent && !gbFrequent && !box, Big5OnlyField) |
                field(big5 && gbFrequent && !big5Frequent, GbOnlyField) | field(kana, KanaField) |
                field(rows == EucKanaRows && (trailIs & EucKanaTrail) != 0, EucKanaField) |
                field(hangul, HangulField) | field(rows == PastHangulRows, PastHangulField) |
                field(big5Block, Big5BlockField) |
                field((leadIs & GbHanzi) != 0 && highTrail, GbHanziField) |
                field((leadIs & GbPunctuation) != 0 && highTrail, GbPunctuationField);
        }
    }
    return increments;
}();

std::uint64_t pairIncrement(unsigned char lead, unsigned char trail) {
    return PairIncrements[static_cast<std::size_t>(Leads.of[lead]) << 4U |
                          static_cast<std::size_t>(Trails.of[trail])];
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
    counts.kana += field(KanaField);
    counts.eucKana += field(EucKanaField);
    counts.hangul += field(HangulField);
    counts.pastHangul += field(PastHangulField);
    counts.big5Block += field(Big5BlockField);
    counts.gbHanzi += field(GbHanziField);
    counts.gbPunctuation += field(GbPunctuationField);
}

bool isStop(unsigned char byte) {
    return byte == 0x00 || byte == 0x1A;
}

// GBK's double-line box drawing (═ ║ ╔ ╬ ╳ ▁…), where Big5 has frequent
// hanzi with trails 0x40-0x7E.
bool drawingPair(unsigned lead, unsigned trail) {
    return lead == 0xA8 && trail >= 0x40 && trail <= 0x7E;
}

bool isLetter(unsigned char byte) {
    return (byte | 0x20U) >= 'a' && (byte | 0x20U) <= 'z';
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
            // ASCII between characters: nothing to count but its last byte.
            const std::size_t asciiFrom = at;
            at = asciiRunEnd(bytes, at, size);
            if (at > asciiFrom) {
                letterBefore_ = isLetter(bytes[at - 1]);
                spaceBefore_ = bytes[at - 1] == ' ';
            }
            if (at == size) {
                break;
            }
            counts.afterSpace += spaceBefore_ ? 1 : 0;
            spaceBefore_ = false;
            // A high byte alone after an ASCII letter, as Western code
            // pages write an accented letter: GBK reads it with the ASCII
            // byte after it, and almost never has a lead after a letter.
            if (letterBefore_ && at + 1 < size) {
                counts.latin += bytes[at] >= 0x81 && bytes[at] != 0xFF && bytes[at + 1] < 0x80;
                letterBefore_ = false;
            }
            // A run of whole pairs: the common case, counted without the
            // walk.
            while (at + 1 < size) {
                const unsigned char lead = bytes[at];
                const unsigned char trail = bytes[at + 1];
                // Digits (GB18030's four bytes) and stops go the slow way.
                if (lead < 0x81 || lead == 0xFF || trail < 0x40) {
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
                letterBefore_ = isLetter(bytes[at]);
                spaceBefore_ = bytes[at] == ' ';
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
                leadAfterLetter_ = letterBefore_;
                pairState_ = 1;
            }
            letterBefore_ = isLetter(byte);
            break;
        case 1: {
            pairState_ = 0;
            const bool afterLetter = std::exchange(leadAfterLetter_, false);
            if (byte >= 0x30 && byte <= 0x39) {
                pairState_ = 2;
                digit_ = byte;
                break;
            }
            // A stop ends the text: a character cut there is a book cut
            // short, which its reading tells, not another encoding.
            if (!isStop(byte)) {
                counts.latin += afterLetter && byte < 0x80;
                addPairs(pairIncrement(lead_, byte), 1, counts);
            }
            break;
        }
        case 2:
            pairState_ = byte >= 0x81 && byte <= 0xFE ? 3 : 0;
            counts.badPairs += pairState_ == 0 && !isStop(byte) ? 1U : 0U;
            third_ = byte;
            break;
        default:
            pairState_ = 0;
            if (byte >= 0x30 && byte <= 0x39 && gb18030FourBytes(lead_, digit_, third_, byte)) {
                ++counts.fourBytes;
            } else if (!isStop(byte)) {
                ++counts.badPairs;
            }
            break;
    }
}

bool EncodingDetector::markDoubted() const {
    const Detection marked = markedResult();
    if (marked.certainty != Certainty::Marked) {
        return false;
    }
    switch (marked.encoding.charset) {
        case Charset::Utf8:
            return utf8RuledOut_ || utf8Breaks_ > 0;
        case Charset::Gb18030:
            return pairCounts_.badPairs > 0;
        default:
            return true;
    }
}

bool EncodingDetector::decided() const {
    const std::uint64_t zeros = zeroBytes();
    // Runs of NUL and control bytes are no text, and no text that follows
    // them makes them one: a file of them is not read to its end. Before a
    // few KiB, a handful of zero bytes among the controls could still be
    // taken for UTF-16's.
    return (start_.size() >= 4 && markedResult().certainty == Certainty::Marked) ||
           (zeros > 0 && bytes_ >= 16384) || nonAscii_ >= 4096 ||
           (controls_ >= 64 && bytes_ >= 4096) || zeroRuns_ >= NulRunsOfData;
}

void EncodingDetector::closeWindow() {
    const PairCounts& all = pairCounts_;
    const PairCounts& start = windowStart_;
    const auto in = [&](std::uint64_t PairCounts::*count) { return all.*count - start.*count; };
    const std::uint64_t pairs = in(&PairCounts::pairs);
    if (pairs >= WindowPairs) {
        // Big5 prose puts two pairs in five on trails 0x40-0x7E, which GBK's
        // simplified text never uses and its traditional text mixes with
        // trails 0x80-0xA0 that Big5 has not (a window may begin inside a
        // pair: a stray one is let pass). GBK's text puts a third of its
        // pairs past Big5's frequent block among GB2312's first-level
        // hanzi (leads C7-D7), where Big5 text has a few in a hundred.
        const std::uint64_t lowTrails = in(&PairCounts::lowTrails);
        const std::uint64_t gbOnly = in(&PairCounts::gbOnly);
        const std::uint64_t big5Only = in(&PairCounts::big5Only);
        big5Window_ = big5Window_ || (in(&PairCounts::notBig5) * 50 <= pairs &&
                                      in(&PairCounts::badPairs) * 50 <= pairs &&
                                      lowTrails * 5 >= pairs && big5Only >= 2 * gbOnly + 2);
        gbkWindow_ =
            gbkWindow_ || (lowTrails * 4 < pairs && gbOnly * 4 >= pairs && gbOnly > big5Only);
    }
    windowStart_ = pairCounts_;
}

Detection EncodingDetector::markedResult() const {
    const std::string_view start = start_;
    if (start.starts_with(Utf32LeMark) || start.starts_with(Utf32BeMark)) {
        return {{}, Certainty::Marked, Unreadable::Utf32};
    }
    if (start.starts_with(byteOrderMarkOf(Charset::Utf8))) {
        return {{Charset::Utf8, true}, Certainty::Marked};
    }
    if (start.starts_with(byteOrderMarkOf(Charset::Utf16Le))) {
        return {{Charset::Utf16Le, true}, Certainty::Marked};
    }
    if (start.starts_with(byteOrderMarkOf(Charset::Utf16Be))) {
        return {{Charset::Utf16Be, true}, Certainty::Marked};
    }
    if (start.starts_with(byteOrderMarkOf(Charset::Gb18030))) {
        return {{Charset::Gb18030, true}, Certainty::Marked};
    }
    return {};
}

Detection EncodingDetector::result(bool complete) const {
    if (const Detection marked = markedResult(); marked.certainty == Certainty::Marked) {
        // A tool that wrote the mark of one byte order before text in the
        // other: the text reads as hanzi either way, but not as a text.
        const Charset charset = marked.encoding.charset;
        const bool wide = charset == Charset::Utf16Le || charset == Charset::Utf16Be;
        if (complete && wide && orderBelied(charset == Charset::Utf16Le)) {
            return {marked.encoding, Certainty::Unsure, Unreadable::None, Rival::Utf16};
        }
        return marked;
    }

    const std::uint64_t zeros = zeroBytes();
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
            // Read the other way round it fits as well: ASCII letters one way
            // are hanzi the other (h is U+0068 or U+6800). Zero bytes where
            // ASCII has them point to one order, but cannot rule out the other.
            const std::uint64_t other = textUnits_[little ? 1 : 0];
            if (other * 100 >= telling * 95) {
                // A short text: the order whose hanzi are the common ones.
                if (const auto order = utf16ByCharacters()) {
                    return {{*order, false}, Certainty::Likely};
                }
                const bool odd = zeroAt_[1] + zeroAt_[3] >= zeroAt_[0] + zeroAt_[2];
                return {{odd ? Charset::Utf16Le : Charset::Utf16Be, false},
                        Certainty::Unsure,
                        Unreadable::None,
                        Rival::Utf16};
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
        // few NULs in a text make it no plain text, as jobs then say. A
        // KiB of runs is data however much text follows, as decided()
        // takes it.
        if (zeroRuns_ >= NulRunsOfData) {
            return {{}, Certainty::Likely, Unreadable::Binary};
        }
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
    if (!utf8RuledOut_ && utf8Breaks_ == 0 && (utf8Wide_ || nonAscii_ >= 16)) {
        // A short text whose one wide character is cut off at its end may
        // as well be a Western letter at its end.
        if (!utf8Whole && nonAscii_ < 16) {
            return {{Charset::Utf8, false}, Certainty::Unsure, Unreadable::None, Rival::Western};
        }
        return {{Charset::Utf8, false}, utf8Whole ? Certainty::Sure : Certainty::Likely};
    }
    // UTF-8 with a byte lost, added or overwritten: nearly every other
    // byte still in whole characters, which GBK text forms only now and
    // then. Written as anything, it would be damaged further.
    if (!utf8RuledOut_ && utf8Breaks_ > 0 && utf8BadBytes_ * 32 <= nonAscii_) {
        return {{}, Certainty::Likely, Unreadable::DamagedUtf8};
    }
    const PairCounts& counts = pairCounts_;
    // Well-formed UTF-8 text at the start, and bytes that are no UTF-8
    // after it: two encodings in one book, which no one reading fits.
    if (utf8Stretches_ > 0 || (utf8RuledOut_ && utf8StretchWide_ >= StretchWide)) {
        return {{}, Certainty::Likely, Unreadable::Mixed};
    }
    if (counts.fourBytes > 0 && counts.badPairs == 0) {
        return {{Charset::Gb18030, false}, Certainty::Sure};
    }
    // Big5 puts two characters in five, and its punctuation, on second
    // bytes 0x40-0x7E, which GBK's frequent characters never use; it has
    // no pairs in GBK's first rows, which GBK's own extra characters fill;
    // and its text falls in its frequent block far more than in GB2312's.
    // A few pairs fit either.
    const Detection big5{{Charset::Big5, false},
                         counts.pairs >= FewPairs ? Certainty::Likely : Certainty::Unsure,
                         Unreadable::None,
                         counts.pairs >= FewPairs ? Rival::None : Rival::Gbk};
    if (counts.pairs >= 4 && counts.notBig5 == 0 && counts.badPairs == 0 &&
        counts.lowTrails * 5 >= counts.pairs && counts.big5Only >= 2 * counts.gbOnly + 2) {
        return weighedShort(big5);
    }
    // Japanese writes every other word in kana, which Chinese never uses
    // but to quote a little (EUC-JP's rows of it are GB2312's, where Big5
    // puts frequent hanzi with trails 0x40-0x7E). Hangul syllables take
    // leads B0-C8 only, where GB2312 puts the characters read a to ru:
    // Chinese has a good third of its characters past them, and no space
    // between words as Korean has every few syllables. Western code pages
    // put an accented letter alone after another letter, where GBK text
    // hardly ever has a lead.
    const bool japanese = (counts.kana >= 4 && counts.kana * 10 >= counts.pairs) ||
                          (counts.eucKana >= 4 && counts.eucKana * 4 >= counts.pairs &&
                           counts.lowTrails * 20 < counts.pairs);
    const bool korean = counts.pairs >= 32 && counts.hangul * 4 >= counts.pairs * 3 &&
                        counts.pastHangul * 32 <= counts.hangul &&
                        counts.afterSpace * 8 >= counts.pairs;
    const bool western = counts.latin >= 4 && counts.latin * 4 >= counts.pairs;
    if (japanese || korean || western) {
        return {{}, Certainty::Likely, Unreadable::NotChinese};
    }
    // A short line of Big5 between English words and numbers may fall
    // short of the trails above; its pairs still lie in Big5's frequent
    // block, and as GBK mostly in symbol rows and extension areas rather
    // than among GB2312's hanzi, where any GBK text has most of its own.
    const std::uint64_t gbOther = counts.pairs - counts.gbHanzi - counts.gbPunctuation;
    if (counts.pairs >= 3 && counts.notBig5 == 0 && counts.badPairs == 0 &&
        counts.big5Block * 3 >= counts.pairs * 2 && counts.gbHanzi < gbOther) {
        return weighedShort(big5);
    }
    if (utf16WithoutZeros(complete)) {
        return {{}, Certainty::Assumed, Unreadable::Unknown};
    }
    // Bytes no GBK character has: a Western text, or a Chinese one damaged
    // or joined to text of another encoding.
    if (counts.badPairs > 0) {
        const bool foreign = (counts.latin > 0 && counts.latin * 4 >= counts.pairs) ||
                             (counts.kana > 0 && counts.kana * 10 >= counts.pairs);
        return {{}, Certainty::Likely, foreign ? Unreadable::NotChinese : Unreadable::Mixed};
    }
    const Rival rival = counts.pairs < ShortPairs ? gbkRival() : Rival::None;
    if (rival != Rival::None) {
        return weighedShort({{Charset::Gbk, false}, Certainty::Unsure, Unreadable::None, rival});
    }
    return weighedShort(
        {{Charset::Gbk, false}, counts.pairs >= 16 ? Certainty::Likely : Certainty::Assumed});
}

namespace {

using Reading = EncodingDetector::Reading;
using common::rankOf;
using common::Table;

// Log-likelihoods of a character in its script's text, in tenths of a
// power of ten: the commonest 100 hanzi fill two fifths of a Chinese text,
// so each has about 0.4 / 100 of it, and the next 400 a third; the
// commonest 600 Hangul syllables nearly all of a Korean text; kana half of
// a Japanese one.
namespace weight {
constexpr std::int64_t Hanzi[5] = {-56, -20, -28, -36, -42};  // by rank; unlisted first
constexpr std::int64_t CommonHangul = -30;
constexpr std::int64_t Hangul = -50;
constexpr std::int64_t Kana = -16;
constexpr std::int64_t CommonKanji = -30;
constexpr std::int64_t Kanji = -45;
constexpr std::int64_t Punctuation = -20;  // full stops, commas, quotes, full-width ASCII
constexpr std::int64_t Rare = -60;         // symbols, half-width kana, extension areas
constexpr std::int64_t Accent = -17;       // an accented letter in a Western word
constexpr std::int64_t Mark = -25;         // ¡ ¿ « » “ ” … – beside Western text
constexpr std::int64_t Letter = -13;       // an ASCII letter in Western text
// A Russian text among a Chinese reader's books: a hundred to one against.
constexpr std::int64_t RussianText = -20;
constexpr std::int64_t Capital = -10;  // a capital letter at a word's start, beyond its letter
// Russian letters а-я by how common they are in its text (о a tenth of it,
// ъ a few in ten thousand).
constexpr std::int64_t Cyrillic[32] = {-11, -18, -13, -18, -15, -11, -21, -18, -11, -19, -15,
                                       -14, -15, -12, -10, -15, -13, -13, -12, -16, -25, -20,
                                       -23, -18, -21, -24, -34, -17, -18, -25, -22, -17};
}  // namespace weight

std::int64_t hanzi(Table table, unsigned code) {
    return weight::Hanzi[rankOf(table, code)];
}

// One character of a code page: its bytes and its weight.
struct Character {
    std::size_t bytes;
    std::int64_t weight;
};

// Reads the text as a code page whose characters `take` finds: ASCII bytes
// alone, and from every other byte the character it starts (nothing when
// the bytes there are none of the code page's: the reading does not fit,
// and it goes on at the next byte).
template <typename Take>
Reading readAs(const unsigned char* bytes, std::size_t size, Take take) {
    Reading reading;
    for (std::size_t at = 0; at < size;) {
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        const auto byte = [&](std::size_t offset) -> unsigned {
            return at + offset < size ? bytes[at + offset] : 0;
        };
        if (const std::optional<Character> character = take(byte)) {
            ++reading.characters;
            reading.score += character->weight;
            at += character->bytes;
        } else {
            reading.fits = false;
            ++at;
        }
    }
    return reading;
}

Reading readGbk(const unsigned char* bytes, std::size_t size) {
    return readAs(bytes, size, [](auto byte) -> std::optional<Character> {
        const unsigned lead = byte(0);
        const unsigned trail = byte(1);
        if (lead == 0x80 || lead == 0xFF || trail < 0x30 || trail == 0x7F || trail == 0xFF ||
            (trail > 0x39 && trail < 0x40)) {
            return std::nullopt;
        }
        if (trail <= 0x39) {  // GB18030's four bytes
            const bool named = byte(2) >= 0x81 && byte(2) <= 0xFE && byte(3) >= 0x30 &&
                               byte(3) <= 0x39 && gb18030FourBytes(lead, trail, byte(2), byte(3));
            return named ? std::optional<Character>{{4, weight::Rare}} : std::nullopt;
        }
        // Box drawing next to more of it draws a line or a table, as
        // common in a text that has one as its punctuation.
        const auto box = [](unsigned l, unsigned t) {
            return (l == 0xA8 && t >= 0x40 && t <= 0x95) || (l == 0xA9 && t >= 0xA4 && t <= 0xEF);
        };
        if (box(lead, trail) && box(byte(2), byte(3))) {
            return Character{2, weight::Punctuation};
        }
        // Rows A1 and A3: punctuation and full-width ASCII; A2, A4-A9:
        // numbers, kana, Greek, Cyrillic, pinyin, box drawing.
        const bool symbols = lead >= 0xA1 && lead <= 0xA9 && trail >= 0xA1;
        return Character{2, !symbols                       ? hanzi(Table::Gbk, lead << 8 | trail)
                            : lead == 0xA1 || lead == 0xA3 ? weight::Punctuation
                                                           : weight::Rare};
    });
}

Reading readBig5(const unsigned char* bytes, std::size_t size) {
    return readAs(bytes, size, [](auto byte) -> std::optional<Character> {
        const unsigned lead = byte(0);
        const unsigned trail = byte(1);
        if (lead < 0xA1 || lead > 0xF9 || !((trail >= 0x40 && trail <= 0x7E) || trail >= 0xA1) ||
            trail == 0xFF) {
            return std::nullopt;
        }
        // The hanzi where GBK draws its double lines, written over and
        // over (汽汽汽汽): a line drawn in GBK, hardly ever Big5's text.
        if (drawingPair(lead, trail) && byte(2) == lead && byte(3) == trail) {
            return Character{2, weight::Rare};
        }
        // Row A1: punctuation; A2-A3: numbers, symbols, bopomofo, Greek.
        return Character{2, lead > 0xA3    ? hanzi(Table::Big5, lead << 8 | trail)
                            : lead == 0xA1 ? weight::Punctuation
                                           : weight::Rare};
    });
}

Reading readKorean(const unsigned char* bytes, std::size_t size) {
    return readAs(bytes, size, [](auto byte) -> std::optional<Character> {
        const unsigned lead = byte(0);
        const unsigned trail = byte(1);
        const bool fits = (trail >= 0x41 && trail <= 0x5A) || (trail >= 0x61 && trail <= 0x7A) ||
                          (trail >= 0x81 && trail <= 0xFE);
        if (lead == 0x80 || lead == 0xFF || !fits) {
            return std::nullopt;
        }
        const bool high = trail >= 0xA1;
        // EUC-KR: rows A1 and A3 punctuation and full-width ASCII, A2 and
        // A4-AF symbols, jamo, kana, Cyrillic; B0-C8 Hangul; CA-FD hanja.
        // CP949 puts the Hangul that EUC-KR lacks below them.
        const bool syllable = (lead >= 0xB0 && lead <= 0xC8 && high) || (lead <= 0xC6 && !high);
        const bool symbols = lead >= 0xA1 && lead <= 0xAF && high;
        return Character{2, symbols && (lead == 0xA1 || lead == 0xA3)     ? weight::Punctuation
                            : rankOf(Table::Cp949, lead << 8 | trail) > 0 ? weight::CommonHangul
                            : syllable                                    ? weight::Hangul
                                                                          : weight::Rare};
    });
}

Reading readEucJp(const unsigned char* bytes, std::size_t size) {
    return readAs(bytes, size, [](auto byte) -> std::optional<Character> {
        const auto high = [&](std::size_t offset) {
            return byte(offset) >= 0xA1 && byte(offset) <= 0xFE;
        };
        const unsigned lead = byte(0);
        if (lead == 0x8E && byte(1) >= 0xA1 && byte(1) <= 0xDF) {
            return Character{2, weight::Rare};  // half-width katakana
        }
        if (lead == 0x8F && high(1) && high(2)) {
            return Character{3, weight::Rare};  // JIS X 0212's rare kanji
        }
        if (!high(0) || !high(1)) {
            return std::nullopt;
        }
        // Rows A1 and A3: punctuation and full-width letters; A4 and A5:
        // kana; A2, A6-A8: symbols, Greek, Cyrillic, box drawing.
        const unsigned trail = byte(1);
        const bool kana = (lead == 0xA4 && trail <= 0xF3) || (lead == 0xA5 && trail <= 0xF6);
        return Character{2, kana                                          ? weight::Kana
                            : lead == 0xA1 || lead == 0xA3                ? weight::Punctuation
                            : lead <= 0xA8                                ? weight::Rare
                            : rankOf(Table::EucJp, lead << 8 | trail) > 0 ? weight::CommonKanji
                                                                          : weight::Kanji};
    });
}

Reading readShiftJis(const unsigned char* bytes, std::size_t size) {
    return readAs(bytes, size, [](auto byte) -> std::optional<Character> {
        const unsigned lead = byte(0);
        if (lead >= 0xA1 && lead <= 0xDF) {
            return Character{1, weight::Rare};  // half-width katakana
        }
        const unsigned trail = byte(1);
        const bool leads = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        if (!leads || trail < 0x40 || trail == 0x7F || trail > 0xFC) {
            return std::nullopt;
        }
        // Row 81: punctuation; 82: full-width digits and letters, then
        // hiragana; 83: katakana, then Greek; 84-87: Cyrillic, symbols;
        // kanji from 88.
        const bool kana =
            (lead == 0x82 && trail >= 0x9F && trail <= 0xF1) || (lead == 0x83 && trail <= 0x96);
        return Character{2, kana                                             ? weight::Kana
                            : lead == 0x81 || lead == 0x82                   ? weight::Punctuation
                            : lead < 0x88                                    ? weight::Rare
                            : rankOf(Table::ShiftJis, lead << 8 | trail) > 0 ? weight::CommonKanji
                                                                             : weight::Kanji};
    });
}

// Windows-1252 (Latin-1 but for its row 0x80-0x9F): every byte a
// character of its own. An accented letter beside an ASCII letter is part
// of a word, and a common mark (¡ « “ … – °) beside ASCII sets words
// apart, as Western text has them; the same bytes among other high bytes,
// as a Chinese text's pairs put them, or the rare signs (¬ ¤ ¦ ±), read as
// a rare run of symbols. An ASCII letter or sign right after a high byte,
// which the Chinese readings take as the second byte of a pair, is a
// character of its own here.
Reading readWestern(const unsigned char* bytes, std::size_t size) {
    constexpr std::string_view CommonMarks =
        "\x80\x85\x91\x92\x93\x94\x96\x97"
        "\xA1\xA3\xA7\xA9\xAA\xAB\xAE\xB0\xB4\xB7\xBA\xBB\xBF";
    Reading reading;
    for (std::size_t at = 0; at < size; ++at) {
        const unsigned byte = bytes[at];
        if (byte < 0x80) {
            if (at > 0 && bytes[at - 1] >= 0x80 && byte >= 0x40 && byte <= 0x7E) {
                reading.score += weight::Letter;
            }
            continue;
        }
        if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) {
            reading.fits = false;  // no character in Windows-1252, a control in Latin-1
            continue;
        }
        const bool letter = (byte >= 0xC0 && byte != 0xD7 && byte != 0xF7) || byte == 0x8A ||
                            byte == 0x8C || byte == 0x8E || byte == 0x9A || byte == 0x9C ||
                            byte == 0x9E || byte == 0x9F;
        const unsigned char before = at > 0 ? bytes[at - 1] : '\n';
        const unsigned char after = at + 1 < size ? bytes[at + 1] : '\n';
        const bool word = isLetter(before) || isLetter(after);
        const bool apart = before < 0x80 || after < 0x80;
        const bool mark = CommonMarks.find(static_cast<char>(byte)) != std::string_view::npos;
        ++reading.characters;
        reading.score += letter && word  ? weight::Accent
                         : mark && apart ? weight::Mark
                                         : weight::Rare;
    }
    return reading;
}

// Russian in KOI8-R or Windows-1251: a byte a letter, lower case in one
// half of C0-FF and capitals in the other (the other way round in the two),
// so a word's bytes stay in one half but for its first. Its letters weigh
// by how common they are; a capital inside a word, or any other high byte,
// reads as a rare sign. A Chinese text's pairs spread over A1-FE, and their
// bytes below C0 are none of these letters.
Reading readCyrillic(const unsigned char* bytes, std::size_t size, bool koi8) {
    // KOI8-R's letters in its order, as offsets from а.
    constexpr std::array<unsigned char, 32> Koi8Order = {30, 0,  1,  22, 4,  5,  20, 3,  21, 8,  9,
                                                         10, 11, 12, 13, 14, 15, 31, 16, 17, 18, 19,
                                                         6,  2,  28, 27, 7,  24, 29, 25, 23, 26};
    // A letter's offset from а (ё as е), and whether it is a capital.
    struct Letter {
        unsigned offset;
        bool capital;
    };
    const auto letterOf = [&](unsigned byte) -> std::optional<Letter> {
        if (byte == (koi8 ? 0xA3U : 0xB8U) || byte == (koi8 ? 0xB3U : 0xA8U)) {
            return Letter{5, byte == (koi8 ? 0xB3U : 0xA8U)};
        }
        if (byte < 0xC0) {
            return std::nullopt;
        }
        const bool upperHalf = byte >= 0xE0;
        const unsigned index = byte & 0x1F;
        return Letter{koi8 ? Koi8Order[index] : index, koi8 ? upperHalf : !upperHalf};
    };
    Reading reading;
    bool russian = false;  // signs alone are no Russian text
    for (std::size_t at = 0; at < size; ++at) {
        const unsigned byte = bytes[at];
        if (byte < 0x80) {
            continue;
        }
        ++reading.characters;
        const std::optional<Letter> letter = letterOf(byte);
        if (!letter) {
            reading.score += weight::Rare;
            continue;
        }
        russian = true;
        const std::optional<Letter> before = at > 0 ? letterOf(bytes[at - 1]) : std::nullopt;
        const bool wordStart = !before;
        reading.score += !letter->capital ? weight::Cyrillic[letter->offset]
                         : wordStart || before->capital
                             ? weight::Cyrillic[letter->offset] + weight::Capital
                             : weight::Rare;
    }
    reading.fits = russian;
    return reading;
}

}  // namespace

EncodingDetector::Readings EncodingDetector::readings() const {
    Readings all;
    // A short text without zero bytes is all in head_.
    if (unitsState_ != UnitsState::Pending || head_.size() != bytes_ ||
        pairCounts_.pairs >= ShortPairs) {
        return all;
    }
    const auto* const bytes = reinterpret_cast<const unsigned char*>(head_.data());
    const std::size_t size = head_.size();
    all.known = true;
    all.gbk = readGbk(bytes, size);
    all.big5 = readBig5(bytes, size);
    all.korean = readKorean(bytes, size);
    all.western = readWestern(bytes, size);
    const Reading koi8 = readCyrillic(bytes, size, true);
    const Reading windows1251 = readCyrillic(bytes, size, false);
    all.cyrillic = koi8.score >= windows1251.score ? koi8 : windows1251;
    all.cyrillic.score += weight::RussianText;
    const Reading eucJp = readEucJp(bytes, size);
    const Reading shiftJis = readShiftJis(bytes, size);
    all.japanese =
        !shiftJis.fits || (eucJp.fits && eucJp.score >= shiftJis.score) ? eucJp : shiftJis;
    return all;
}

Detection EncodingDetector::weighedShort(const Detection& decided) const {
    const Readings all = readings();
    // Western letters and UTF-8 are not read here: their word stands.
    if (!all.known || decided.rival == Rival::Western || decided.rival == Rival::Utf8) {
        return decided;
    }
    const bool big5 = decided.encoding.charset == Charset::Big5;
    const Reading& own = big5 ? all.big5 : all.gbk;
    struct Other {
        Rival rival;
        const Reading& reading;
    };
    const std::array<Other, 5> others{{{big5 ? Rival::Gbk : Rival::Big5, big5 ? all.gbk : all.big5},
                                       {Rival::Korean, all.korean},
                                       {Rival::Japanese, all.japanese},
                                       {Rival::Western, all.western},
                                       {Rival::Cyrillic, all.cyrillic}}};
    const Other* best = nullptr;
    for (const Other& other : others) {
        if (other.reading.fits && (best == nullptr || other.reading.score > best->reading.score)) {
            best = &other;
        }
    }
    // A text whose only high byte is cut off at its end tells nothing.
    const bool told = own.fits || own.characters > 0;
    if (told && (best == nullptr || best->reading.score + ShortMargin <= own.score)) {
        if (!own.fits) {
            return decided;  // cut inside its last character: jobs say so
        }
        // Far ahead of every other reading: what the counts could not
        // tell, the characters do.
        return decided.certainty == Certainty::Unsure || decided.certainty == Certainty::Assumed
                   ? Detection{decided.encoding, Certainty::Likely}
                   : decided;
    }
    if (best == nullptr) {
        return decided;  // no reading fits, and its own tells nothing: cut short
    }
    // As likely in the other Chinese code page, far ahead of Hangul, kana
    // and Western letters: it is in that one.
    const bool otherChinese = best->rival == Rival::Big5 || best->rival == Rival::Gbk;
    const bool clear =
        otherChinese && own.score + ShortMargin <= best->reading.score &&
        std::all_of(others.begin() + 1, others.end(), [&](const Other& other) {
            return !other.reading.fits || other.reading.score + ShortMargin <= best->reading.score;
        });
    if (clear) {
        return {{big5 ? Charset::Gbk : Charset::Big5, false}, Certainty::Likely};
    }
    // The counts' rival, where they named one, is the likelier.
    return {decided.encoding, Certainty::Unsure, Unreadable::None,
            decided.rival != Rival::None ? decided.rival : best->rival};
}

bool EncodingDetector::orderBelied(bool little) const {
    if (unitsState_ == UnitsState::Read) {
        const std::uint64_t telling = units_ - asciiPairs_;
        const std::uint64_t own = textUnits_[little ? 0 : 1];
        const std::uint64_t other = textUnits_[little ? 1 : 0];
        // The mark's own unit fits only the order it says.
        if (telling >= 4 && other * 100 >= (telling - 1) * 95 && own * 2 <= other) {
            return true;  // text the other way round, not this one
        }
        if (own * 100 < telling * 95 || other * 100 < telling * 95) {
            return false;
        }
    }
    // Both orders fit: a short text tells by how common its hanzi are.
    const std::optional<Charset> order = utf16ByCharacters();
    return order && *order != (little ? Charset::Utf16Le : Charset::Utf16Be);
}

std::optional<Charset> EncodingDetector::utf16ByCharacters() const {
    if (start_.size() != bytes_ || bytes_ % 2 != 0) {
        return std::nullopt;  // not all at hand
    }
    // A unit as a Chinese text would have it: hanzi by how common they are,
    // ASCII and full-width punctuation as punctuation, the rest as rare.
    const auto weigh = [](char16_t unit) -> std::int64_t {
        if (unit >= 0x4E00 && unit <= 0x9FFF) {
            const auto gbk = encodeText(Charset::Gbk, std::u16string_view(&unit, 1));
            return gbk && gbk->size() == 2
                       ? hanzi(Table::Gbk, static_cast<unsigned char>((*gbk)[0]) << 8 |
                                               static_cast<unsigned char>((*gbk)[1]))
                       : weight::Rare;
        }
        // Dashes, quotes and box drawing (─ │ ┼) too: a drawn line is
        // as likely as a run of %.
        const bool punctuation =
            (unit >= 0x20 && unit <= 0x7E) || unit == 0x0A || unit == 0x0D ||
            (unit >= 0x2010 && unit <= 0x2027) || (unit >= 0x2500 && unit <= 0x257F) ||
            (unit >= 0x3000 && unit <= 0x303F) || (unit >= 0xFF00 && unit <= 0xFFEF);
        return punctuation ? weight::Punctuation : weight::Rare;
    };
    std::int64_t little = 0;
    std::int64_t big = 0;
    for (std::size_t at = 0; at + 1 < start_.size(); at += 2) {
        const auto first = static_cast<unsigned char>(start_[at]);
        const auto second = static_cast<unsigned char>(start_[at + 1]);
        little += weigh(static_cast<char16_t>(first | second << 8));
        big += weigh(static_cast<char16_t>(first << 8 | second));
    }
    if (little >= big + ShortMargin) {
        return Charset::Utf16Le;
    }
    if (big >= little + ShortMargin) {
        return Charset::Utf16Be;
    }
    return std::nullopt;
}

Rival EncodingDetector::gbkRival() const {
    const PairCounts& counts = pairCounts_;
    const bool big5Possible = counts.notBig5 == 0;
    // Big5 takes every pair GBK's text of common characters has; its own
    // trails 0x40-0x7E and frequent rows outside GB2312's hanzi tell it.
    const bool big5Hint = big5Possible && (counts.lowTrails > 0 || counts.big5Only > counts.gbOnly);
    // Kana, a letter's accent, Hangul between spaces: each is a sign of a
    // code page whose bytes GBK also takes, enough in a short text. (EUC-JP's
    // kana rows are Big5's frequent hanzi: Big5 first, where it fits.)
    if (counts.kana > 0 || (counts.eucKana > 0 && !big5Hint)) {
        return Rival::Japanese;
    }
    // A few accented letters in UTF-8 (leads C2-C5: Latin-1 and Latin
    // Extended-A), or Greek or Russian ones (CE-D1), which GBK reads as a
    // pair each.
    if (!utf8RuledOut_ && utf8Breaks_ == 0 && letterUtf8()) {
        return Rival::Utf8;
    }
    const ShortText text = shortText();
    if ((counts.latin > 0 && counts.latin * 8 >= counts.pairs) ||
        (text.insideWords > 0 && text.insideWords * 8 >= counts.pairs)) {
        return Rival::Western;
    }
    // A word or two of Hangul is a word or two of hanzi as GBK: only a
    // hanzi past Hangul's rows tells them apart.
    if (counts.pastHangul == 0 && counts.hangul > 0 &&
        (counts.afterSpace > 0 || counts.hangul >= 8 ||
         (counts.hangul >= 2 && counts.hangul == counts.pairs && counts.pairs <= 8))) {
        return Rival::Korean;
    }
    // A box-drawing character or two among hanzi draw no table: Big5 has
    // frequent hanzi there.
    if (big5Hint || (big5Possible && text.boxes > 0 && text.boxes * 2 <= counts.pairs)) {
        return Rival::Big5;
    }
    // Few of GB2312's common characters: GBK's rare or private ones, or
    // another code page's. Big5 would have shown its trails above; hanja in
    // EUC-KR fall there.
    const std::uint64_t rare = text.rare + (counts.pairs - counts.gbHanzi - counts.gbPunctuation);
    if (rare * 2 > counts.pairs) {
        return Rival::Korean;
    }
    return Rival::None;
}

EncodingDetector::ShortText EncodingDetector::shortText() const {
    ShortText text;
    // A short text without zero bytes is all in head_.
    if (unitsState_ != UnitsState::Pending || head_.size() != bytes_) {
        return text;
    }
    const auto* const bytes = reinterpret_cast<const unsigned char*>(head_.data());
    const std::size_t size = head_.size();
    for (std::size_t at = 0; at + 1 < size;) {
        const unsigned lead = bytes[at];
        if (lead < 0x81) {
            ++at;
            continue;
        }
        const unsigned trail = bytes[at + 1];
        // A pair between two ASCII letters: an accented letter inside a
        // Western word, which a Chinese text hardly ever has.
        text.insideWords +=
            at > 0 && at + 2 < size && isLetter(bytes[at - 1]) && isLetter(bytes[at + 2]) ? 1U : 0U;
        text.boxes += lead == 0xA9 && trail >= 0xA4 && trail <= 0xEF ? 1U : 0U;
        // GB2312's second level, and GBK's private areas.
        text.rare += lead >= 0xD8 && lead <= 0xF7 && trail >= 0xA1 ? 1U : 0U;
        at += 2;
    }
    return text;
}

bool EncodingDetector::letterUtf8() const {
    if (unitsState_ != UnitsState::Pending || head_.size() != bytes_) {
        return false;
    }
    // The text is well-formed UTF-8 here: each lead is followed by its one
    // trail. Russian ends at D1 9F; past it, old Cyrillic letters.
    const auto* const bytes = reinterpret_cast<const unsigned char*>(head_.data());
    for (std::size_t at = 0; at < head_.size(); ++at) {
        const unsigned lead = bytes[at];
        if (lead < 0x80) {
            continue;
        }
        const unsigned trail = at + 1 < head_.size() ? bytes[at + 1] : 0;
        const bool letter = (lead >= 0xC2 && lead <= 0xC5) || lead == 0xCE || lead == 0xCF ||
                            lead == 0xD0 || (lead == 0xD1 && trail <= 0x9F);
        if (!letter) {
            return false;
        }
        ++at;
    }
    return true;
}

bool EncodingDetector::utf16WithoutZeros(bool complete) const {
    // A text without a zero byte is UTF-16 only if it is short and all
    // Chinese characters; the bytes before the first zero are kept while
    // it is short.
    const std::uint64_t zeros = zeroBytes();
    if (zeros > 0 || unitsState_ != UnitsState::Pending || (complete && head_.size() % 2 != 0)) {
        return false;
    }
    const auto* const bytes = reinterpret_cast<const unsigned char*>(head_.data());
    const std::size_t units = head_.size() / 2;
    const auto& fits = textUnitBits();
    std::size_t little = 0;
    std::size_t big = 0;
    std::size_t littleHanzi = 0;
    std::size_t bigHanzi = 0;
    std::size_t littleChinese = 0;
    std::size_t bigChinese = 0;
    for (std::size_t at = 0; at < units; ++at) {
        const unsigned first = bytes[2 * at];
        const unsigned second = bytes[2 * at + 1];
        little += unitFits(fits, first | second << 8U);
        big += unitFits(fits, first << 8U | second);
        littleHanzi += second >= 0x4E && second <= 0x9F ? 1 : 0;
        bigHanzi += first >= 0x4E && first <= 0x9F ? 1 : 0;
        littleChinese += chineseUnit(first | second << 8U) ? 1U : 0U;
        bigChinese += chineseUnit(first << 8U | second) ? 1U : 0U;
        // Once one unit has failed each reading, neither can be all text.
        if (little <= at && big <= at) {
            return false;
        }
    }
    // Nothing but hanzi and full-width punctuation either way round: as
    // GBK, such bytes rarely make a character of GB2312's.
    const bool allChinese =
        units >= 2 && head_.size() % 2 == 0 && (littleChinese == units || bigChinese == units);
    const bool utf16 = units >= 2 && ((little == units && littleHanzi * 2 >= units) ||
                                      (big == units && bigHanzi * 2 >= units));
    if (!utf16) {
        return false;
    }
    // Read as GBK, such bytes are odd: no character of GB2312's (nor its
    // punctuation), and besides one to three ASCII bytes between pairs,
    // pairs GBK has no place for, or a lead byte left at the end. Bytes
    // that are all hanzi as UTF-16 need no oddity besides: no hanzi of
    // GB2312's, which any short GBK text of common characters holds.
    std::size_t gb2312 = 0;
    std::size_t gb2312Hanzi = 0;
    bool lone = false;
    bool bad = false;
    std::size_t at = 0;
    while (at < head_.size()) {
        const unsigned char byte = bytes[at];
        if (byte < 0x80) {
            const std::size_t from = at;
            while (at < head_.size() && bytes[at] < 0x80) {
                ++at;
            }
            lone = lone || (from > 0 && at < head_.size() && at - from <= 3);
        } else if (at + 1 < head_.size()) {
            const unsigned char trail = bytes[at + 1];
            gb2312 += byte >= 0xA1 && byte <= 0xF7 && trail >= 0xA1 && trail <= 0xFE ? 1 : 0;
            gb2312Hanzi += byte >= 0xB0 && byte <= 0xF7 && trail >= 0xA1 && trail <= 0xFE ? 1 : 0;
            bad = bad || byte == 0x80 || byte == 0xFF || trail < 0x40 || trail == 0x7F ||
                  trail == 0xFF;
            at += 2;
        } else {
            bad = bad || complete;
            ++at;
        }
    }
    return (gb2312 == 0 && (lone || bad)) || (allChinese && gb2312Hanzi == 0);
}

Rival rivalOf(Encoding encoding) {
    switch (encoding.charset) {
        case Charset::Big5:
            return Rival::Big5;
        case Charset::Utf8:
            return Rival::Utf8;
        case Charset::Utf16Le:
        case Charset::Utf16Be:
            return Rival::Utf16;
        case Charset::Gbk:
        case Charset::Gb18030:
            return Rival::Gbk;
    }
    return Rival::Gbk;
}

Detection detectEncoding(std::string_view bytes, bool complete) {
    EncodingDetector detector;
    detector.feed(bytes);
    return detector.result(complete);
}

std::optional<Charset> clearlyInOtherChinese(std::string_view text, Charset book) {
    const bool big5 = book == Charset::Big5;
    if (!big5 && book != Charset::Gbk && book != Charset::Gb18030) {
        return std::nullopt;
    }
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (!big5) {
        // A line of a table drawn in GBK (│ and ─ on their own, Big5's
        // frequent hanzi) or of kana quoted in it reads as Big5's hanzi.
        std::size_t pairs = 0;
        std::size_t kana = 0;
        for (std::size_t at = 0; at + 1 < text.size();) {
            const unsigned lead = bytes[at];
            const unsigned trail = bytes[at + 1];
            if (lead < 0x81) {
                ++at;
                continue;
            }
            if ((lead == 0xA9 && trail >= 0xA4 && trail <= 0xEF) || drawingPair(lead, trail)) {
                return std::nullopt;
            }
            ++pairs;
            kana += lead == 0xA4 || lead == 0xA5 ? 1U : 0U;
            at += 2;
        }
        if (kana > 0 && kana * 4 >= pairs) {
            return std::nullopt;
        }
    }
    const Reading gbk = readGbk(bytes, text.size());
    const Reading big5Reading = readBig5(bytes, text.size());
    const Reading& own = big5 ? big5Reading : gbk;
    const Reading& other = big5 ? gbk : big5Reading;
    if (other.fits && other.score >= own.score + EncodingDetector::ShortMargin) {
        return big5 ? Charset::Gbk : Charset::Big5;
    }
    return std::nullopt;
}

}  // namespace juanzhi
