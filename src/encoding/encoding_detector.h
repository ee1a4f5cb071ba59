#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "encoding/encoding.h"
#include "encoding/short_readings.h"

namespace juanzhi {

// How sure a detection is.
enum class Certainty {
    Marked,   // a byte-order mark says so
    Sure,     // the bytes can be nothing else
    Likely,   // the bytes fit it far better than anything else
    Assumed,  // nothing tells: the books' own code page
    Unsure,   // the best reading, but another is too close to rule out
};

// The reading that came second, where it matters: the encoding an unsure
// decision could also be in.
enum class Rival : unsigned char {
    None,
    Gbk,
    Big5,
    Utf8,
    Utf16,
    Korean,    // EUC-KR or CP949
    Japanese,  // Shift-JIS or EUC-JP
    Western,   // Windows-1252 or Latin-1
    Cyrillic,  // KOI8-R or Windows-1251
};

// Why a file is no text in any encoding a book may be in.
enum class Unreadable {
    None,
    Binary,        // control bytes or runs of NUL: no text
    Utf32,         // UTF-32 (mark or pattern)
    DamagedUtf16,  // UTF-16's pattern of zero bytes, broken
    DamagedUtf8,   // UTF-8 but for a few bytes that break it
    NotChinese,    // Japanese, Korean or Western text in its own code page
    Unknown,       // too short to tell, and odd as GBK
    Mixed,         // Chinese, but bytes in it fit no Chinese code page
};

struct Detection {
    Encoding encoding;  // meaningful when `unreadable` is None
    Certainty certainty = Certainty::Assumed;
    Unreadable unreadable = Unreadable::None;
    Rival rival = Rival::None;  // for an unsure decision, what else it could be

    friend bool operator==(const Detection&, const Detection&) = default;
};

// The reading an encoding is, as a rival of another.
Rival rivalOf(Encoding encoding);

// Finds a book's encoding from its bytes, fed in order from its start in
// parts of any size. A mark decides; otherwise UTF-16 by its pattern of
// zero bytes, then UTF-8 when every byte fits it and some text is not
// ASCII (damaged UTF-8 when nearly every one does), then Big5 where its
// byte pairs clearly fit it; text whose pairs are kana or Hangul, or whose
// high bytes stand alone after letters, is no Chinese; otherwise GBK. A
// short text whose bytes fit another reading nearly as well is Unsure, with
// that reading as its rival: only a sure decision may lead a job to write.
class EncodingDetector {
  public:
    void feed(std::string_view bytes);
    // Enough has been seen for the rest of the book to change nothing but
    // by its own damage; a job reading the whole book checks that as it
    // goes.
    bool decided() const;
    // From now on the decision is taken, and the rest of the book only
    // confirms it or not: its readings by pairs and units go on, the
    // counts of single bytes stop where they are.
    void confirmOnly() { confirming_ = true; }
    // Ends a window of the book (the bytes fed since the last call): notes
    // whether it reads clearly as GBK or clearly as Big5, on its own. A book
    // with a window of each, or decided as one with a window clearly of the
    // other, is two books in two encodings joined.
    void closeWindow();
    // Whether a window read clearly as `charset` (GBK or Big5).
    bool windowReadAs(Charset charset) const {
        return charset == Charset::Big5 ? big5Window_ : gbkWindow_;
    }
    // `complete`: every byte of the book has been fed.
    Detection result(bool complete) const;
    // Whether the bytes after a byte-order mark may not be what it says:
    // UTF-8 that breaks, GB18030 pairs that are none, or UTF-16, whose
    // units only a closer reading tells.
    bool markDoubted() const;
    // Whether the bytes fed so far end inside a character of `charset` (a
    // UTF-8 sequence, a pair, a UTF-16 unit): the book may be cut short.
    bool openAtEnd(Charset charset) const {
        switch (charset) {
            case Charset::Utf8:
                return utf8Needed_ > 0;
            case Charset::Utf16Le:
            case Charset::Utf16Be:
                return bytes_ % 2 != 0;
            default:
                return pairState_ != 0;
        }
    }
    // Whether a NUL or an end-of-text mark (0x1A) was fed: bytes after
    // which a text may end, which a job then looks at more closely.
    bool heldEndBytes() const { return zeroBytes() > 0 || endMarks_ > 0 || endBytesLater_; }

    // How far ahead a short text's reading (short_readings.h) must be of
    // every other to stand: a thousand to one.
    static constexpr std::int64_t ShortMargin = 30;
    using Reading = ShortReading;

  private:
    // GBK and Big5, walked by pairs.
    struct PairCounts {
        std::uint64_t pairs = 0;
        std::uint64_t lowTrails = 0;      // second byte 0x40-0x7E, but for GBK's double lines
        std::uint64_t notBig5 = 0;        // pairs Big5 has no place for
        std::uint64_t big5Only = 0;       // in Big5's frequent block, not in GB2312's first level
        std::uint64_t gbOnly = 0;         // in GB2312's first level, not in Big5's frequent block
        std::uint64_t fourBytes = 0;      // GB18030 four-byte characters
        std::uint64_t badPairs = 0;       // neither GBK nor GB18030
        std::uint64_t kana = 0;           // Shift-JIS hiragana and katakana
        std::uint64_t eucKana = 0;        // EUC-JP's (and GB2312's) rows of kana
        std::uint64_t hangul = 0;         // where EUC-KR's Hangul lies: B0A1-C8FE
        std::uint64_t pastHangul = 0;     // leads C9-FE, half of GB2312's first level
        std::uint64_t latin = 0;          // a lead after an ASCII letter, ASCII its trail
        std::uint64_t afterSpace = 0;     // a high byte after an ASCII space
        std::uint64_t big5Block = 0;      // Big5's frequent block, A440-C67E
        std::uint64_t gbHanzi = 0;        // GB2312's hanzi, B0A1-F7FE
        std::uint64_t gbPunctuation = 0;  // GBK's punctuation, A1A1-A3FE, which Big5 shares
    };

    // Each reading of a part, walked on its own.
    // Whether the part holds a zero byte.
    bool countBytes(const unsigned char* bytes, std::size_t size);
    // `offset`: the part's offset in the book.
    void readUnits(const unsigned char* bytes, std::size_t size, std::uint64_t offset);
    void readUtf8(const unsigned char* bytes, std::size_t size);
    void countWide(std::string_view wellFormed);
    void endStretch();
    static constexpr std::uint64_t StretchWindow = 65536;
    static constexpr std::uint64_t StretchWide = 4;
    // `at`: the byte's offset in the book.
    void readUtf8Byte(unsigned char byte, std::uint64_t at);
    Detection markedResult() const;
    // A short text without a zero byte read both as UTF-16 and as GBK.
    bool utf16WithoutZeros(bool complete) const;
    // What else a short text decided as GBK could be; None when nothing
    // points elsewhere.
    Rival gbkRival() const;
    // A short text that fits UTF-16 either way round: the order it reads
    // far likelier in, as Chinese text; none when neither is.
    std::optional<Charset> utf16ByCharacters() const;
    // Whether a text marked as UTF-16 in one byte order (`little`) reads
    // as a text only in the other.
    bool orderBelied(bool little) const;
    // Whether a short text's non-ASCII bytes are all UTF-8 of accented
    // Latin, Greek or Cyrillic letters.
    bool letterUtf8() const;
    // What a short text's pairs are, looked at one by one (all zero when
    // the text is not short).
    struct ShortText {
        std::uint64_t insideWords = 0;  // between two ASCII letters
        std::uint64_t boxes = 0;        // GBK's box-drawing characters
        std::uint64_t rare = 0;         // GB2312's second level
    };
    ShortText shortText() const;
    struct Readings {
        bool known = false;  // false when the text is not short, or not all at hand
        Reading gbk, big5, korean, japanese, western, cyrillic;
    };
    Readings readings() const;
    // A short text's GBK or Big5 decision, weighed against its readings in
    // the code pages it could also be in: it stands only as far ahead of
    // every other reading as ShortMargin.
    Detection weighedShort(const Detection& decided) const;
    // Fewer pairs than this are too few for Big5 against GBK to be sure.
    static constexpr std::uint64_t FewPairs = 8;
    // A text of fewer pairs than this (256 bytes of Chinese) is judged for
    // the margin: a longer one tells by its counts alone.
    static constexpr std::uint64_t ShortPairs = 128;
    void readPairs(const unsigned char* bytes, std::size_t size);
    void readPairByte(unsigned char byte, PairCounts& counts);

    // The first bytes: for a mark, and the whole of a short text.
    static constexpr std::size_t StartBytes = 1024;
    std::string start_;
    std::uint64_t bytes_ = 0;
    std::uint64_t zeroAt_[4] = {0, 0, 0, 0};  // zero bytes by offset, modulo 4
    std::uint64_t zeroBytes() const { return zeroAt_[0] + zeroAt_[1] + zeroAt_[2] + zeroAt_[3]; }
    std::uint64_t zeroRuns_ = 0;  // zero bytes next to another zero byte
    std::uint64_t controls_ = 0;  // bytes no text holds
    std::uint64_t endMarks_ = 0;  // 0x1A
    bool endBytesLater_ = false;  // a NUL or 0x1A fed once only confirming
    std::uint64_t nonAscii_ = 0;
    bool lastWasZero_ = false;
    // UTF-16 read both ways: units that fit a text, and all units. A text
    // without a zero byte in its first UnitWindow bytes is no UTF-16.
    static constexpr std::uint64_t UnitWindow = 16384;
    enum class UnitsState { Pending, Read, RuledOut };
    UnitsState unitsState_ = UnitsState::Pending;
    std::string head_;  // the bytes before the first zero, while Pending
    std::uint64_t textUnits_[2] = {0, 0};
    std::uint64_t units_ = 0;
    std::uint64_t asciiPairs_ = 0;  // units of two printable ASCII bytes: ASCII text, either way
    unsigned char unitByte_ = 0;
    // UTF-8, walked on past bytes that break it until they are too many.
    bool utf8RuledOut_ = false;
    bool utf8Wide_ = false;         // a three- or four-byte character seen
    std::uint64_t utf8Breaks_ = 0;  // places where it broke
    std::uint64_t utf8BadBytes_ = 0;
    // Stretches of well-formed UTF-8 holding several three- or four-byte
    // characters, in the book's first KiBs: UTF-8 text, which GBK's pairs
    // break within a character or two.
    std::uint64_t utf8Stretches_ = 0;
    std::uint64_t utf8StretchWide_ = 0;  // wide characters in the stretch so far
    int utf8Needed_ = 0;
    int utf8Seen_ = 0;  // bytes of the character so far
    unsigned char utf8Low_ = 0x80, utf8High_ = 0xBF;
    // GBK and Big5, walked by pairs.
    int pairState_ = 0;  // 0: at a character; 1: after a lead; 2, 3: inside four bytes
    unsigned char lead_ = 0;
    unsigned char digit_ = 0;  // a four-byte character's second and third bytes
    unsigned char third_ = 0;
    bool letterBefore_ = false;     // an ASCII letter just before, outside a pair
    bool spaceBefore_ = false;      // an ASCII space just before, outside a pair
    bool leadAfterLetter_ = false;  // and the lead waiting for its trail followed one
    PairCounts pairCounts_;
    PairCounts windowStart_;  // the counts when the window began
    bool confirming_ = false;
    bool gbkWindow_ = false;
    bool big5Window_ = false;
    // A window of fewer pairs tells nothing on its own.
    static constexpr std::uint64_t WindowPairs = 64;
};

// Detection over one sample.
Detection detectEncoding(std::string_view bytes, bool complete);

// A short text of a Chinese book (a title line, say) whose book is sure to
// be in `book` (GBK, GB18030 or Big5): the other of GBK and Big5 where the
// text reads a thousand times likelier in it, as common characters where
// the book's own reading has rare ones.
std::optional<Charset> clearlyInOtherChinese(std::string_view text, Charset book);

}  // namespace juanzhi
