#include "encoding/encoding_detector.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "encoding/encoding.h"
#include "encoding/short_readings.h"
#include "encoding/unicode.h"

namespace juanzhi {

namespace {

// Hanzi and the full-width punctuation written between them.
constexpr bool chineseUnit(unsigned unit) {
    return (unit >= 0x3400 && unit <= 0x9FFF) || (unit >= 0x3000 && unit <= 0x303F) ||
           (unit >= 0xFF00 && unit <= 0xFFEF);
}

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

}  // namespace juanzhi
