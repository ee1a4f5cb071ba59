#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/byte_text.h"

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

// Length of the UTF-8 character a lead byte starts; 0 for a byte that
// starts none.
std::size_t utf8SequenceLength(unsigned char lead);

// Offset just past the longest prefix of whole, well-formed UTF-8
// characters; the size when all of it is.
std::size_t utf8WellFormedPrefix(std::string_view bytes);

// How sure a detection is.
enum class Certainty {
    Marked,   // a byte-order mark says so
    Sure,     // the bytes can be nothing else
    Likely,   // the bytes fit it far better than anything else
    Assumed,  // nothing tells: the books' own code page
};

// Why a file is no text in any encoding a book may be in.
enum class Unreadable {
    None,
    Binary,        // control bytes or runs of NUL: no text
    Utf32,         // UTF-32 (mark or pattern)
    DamagedUtf16,  // UTF-16's pattern of zero bytes, broken
};

struct Detection {
    Encoding encoding;  // meaningful when `unreadable` is None
    Certainty certainty = Certainty::Assumed;
    Unreadable unreadable = Unreadable::None;
};

// Finds a book's encoding from its bytes, fed in order from its start in
// parts of any size. A mark decides; otherwise UTF-16 by its pattern of
// zero bytes, then UTF-8 when every byte fits it and some text is not
// ASCII, then Big5 where its byte pairs clearly fit it, and otherwise GBK.
class EncodingDetector {
  public:
    void feed(std::string_view bytes);
    // Enough has been seen for the rest of the book to change nothing but
    // by its own damage; a job reading the whole book checks that as it
    // goes.
    bool decided() const;
    // `complete`: every byte of the book has been fed.
    Detection result(bool complete) const;

  private:
    // GBK and Big5, walked by pairs.
    struct PairCounts {
        std::uint64_t pairs = 0;
        std::uint64_t lowTrails = 0;  // second byte 0x40-0x7E
        std::uint64_t notBig5 = 0;    // pairs Big5 has no place for
        std::uint64_t big5Only = 0;   // in Big5's frequent block, not in GB2312's first level
        std::uint64_t gbOnly = 0;     // in GB2312's first level, not in Big5's frequent block
        std::uint64_t fourBytes = 0;  // GB18030 four-byte characters
        std::uint64_t badPairs = 0;   // neither GBK nor GB18030
    };

    // Each reading of a part, walked on its own.
    // Whether the part holds a zero byte.
    bool countBytes(const unsigned char* bytes, std::size_t size);
    // `offset`: the part's offset in the book.
    void readUnits(const unsigned char* bytes, std::size_t size, std::uint64_t offset);
    void readUtf8(const unsigned char* bytes, std::size_t size);
    void readUtf8Byte(unsigned char byte);
    void readPairs(const unsigned char* bytes, std::size_t size);
    void readPairByte(unsigned char byte, PairCounts& counts);

    std::string start_;  // the first bytes, for a mark
    std::uint64_t bytes_ = 0;
    std::uint64_t zeroAt_[4] = {0, 0, 0, 0};  // zero bytes by offset, modulo 4
    std::uint64_t zeroRuns_ = 0;              // zero bytes next to another zero byte
    std::uint64_t controls_ = 0;              // bytes no text holds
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
    // UTF-8.
    bool utf8Valid_ = true;
    bool utf8Wide_ = false;  // a three- or four-byte character seen
    int utf8Needed_ = 0;
    unsigned char utf8Low_ = 0x80, utf8High_ = 0xBF;
    // GBK and Big5, walked by pairs.
    int pairState_ = 0;  // 0: at a character; 1: after a lead; 2, 3: inside four bytes
    unsigned char lead_ = 0;
    PairCounts pairCounts_;
};

// Detection over one sample.
Detection detectEncoding(std::string_view bytes, bool complete);

// How a detection reads for a user: "GBK", "UTF-8（带 BOM）", ...; and how
// sure it is.
std::string_view encodingLabel(Encoding encoding);
std::string_view certaintyLabel(Certainty certainty);
std::string_view unreadableLabel(Unreadable unreadable);

}  // namespace juanzhi
