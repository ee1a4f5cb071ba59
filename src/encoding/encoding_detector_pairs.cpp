// GBK and Big5 read by byte pairs: what each pair says about the code
// page a text is in, counted over the whole book in one table lookup a pair.

#include <array>
#include <cstdint>
#include <utility>

#include "encoding/encoding_detector.h"
#include "encoding/short_readings.h"
#include "encoding/unicode.h"

namespace juanzhi {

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
                letterBefore_ = isAsciiLetter(bytes[at - 1]);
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
                letterBefore_ = isAsciiLetter(bytes[at]);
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
            letterBefore_ = isAsciiLetter(byte);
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

}  // namespace juanzhi
