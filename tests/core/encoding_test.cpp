/*
 * Tests encoding detection, encoding names, conversion, and the TextRule helpers that work on
 * whole characters of a charset. The Detect suite runs each Sample through detectEncoding on the
 * whole buffer. It then runs the same bytes through an EncodingDetector fed in parts of several
 * sizes and requires the same verdict, certainty and encoding. Samples are built from Title and
 * Chapter, with the encoded helper producing their bytes in each charset. The other tests check
 * that names read back, that conversions fail rather than lose characters, and that TextRule's
 * UTF-8 check agrees with decodeText.
 */
#include "core/encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "core/code_page.h"
#include "core/encoding_detector.h"
#include "core/text_rule.h"
#include "core/unicode.h"
#include "support/encoded.h"

namespace juanzhi {
namespace {

using testing::encoded;

const std::string Title = "《雪中行》作者：某人";
// Characters that Big5 holds as well as GBK.
const std::string Chapter =
    "第一章 初入江湖\r\n　　天色已晚，少年入山。山中有一老人，名叫白石，他在山中等人。\r\n";

// Title line followed by count copies of Chapter, so book size scales with count; a count of 0
// gives only the title and its CRLF.
std::string chapters(int count) {
    std::string text = Title + "\r\n";
    for (int i = 0; i < count; ++i) {
        text += Chapter;
    }
    return text;
}

// One detection case. The name becomes the gtest case name through the lambda ending the
// instantiation. complete tells detection whether bytes is the whole file or only a sample of it.
// expected is checked only when unreadable is None, so unreadable cases leave it as {}.
struct Sample {
    const char* name;
    std::string bytes;
    bool complete;
    Encoding expected;
    Unreadable unreadable = Unreadable::None;
};

class Detect : public ::testing::TestWithParam<Sample> {};

TEST_P(Detect, FindsTheEncoding) {
    const Sample& sample = GetParam();
    // The whole-buffer result is the reference that every part-wise run below must match.
    const Detection found = detectEncoding(sample.bytes, sample.complete);
    EXPECT_EQ(found.unreadable, sample.unreadable);
    if (sample.unreadable == Unreadable::None) {
        EXPECT_EQ(encodingName(found.encoding), encodingName(sample.expected));
    }
    // Whatever the parts a book is read in: each reading carries its state
    // from part to part.
    for (const std::size_t part : std::initializer_list<std::size_t>{1, 3, 4093}) {
        // A fresh detector for each part size keeps one run's state out of the next. Parts of 1
        // split every multibyte character and mark; 3 and 4093 are odd, so parts never line up
        // with two- or four-byte units.
        EncodingDetector detector;
        // substr clamps the last part to what is left: 10 bytes in parts of 3 feed 3, 3, 3 and 1.
        // The Empty sample feeds nothing at all.
        for (std::size_t at = 0; at < sample.bytes.size(); at += part) {
            detector.feed(std::string_view(sample.bytes).substr(at, part));
        }
        // Completeness is given only here, so the feeding itself never knows whether the book
        // ends.
        const Detection inParts = detector.result(sample.complete);
        EXPECT_EQ(inParts.unreadable, found.unreadable) << "in parts of " << part;
        EXPECT_EQ(inParts.certainty, found.certainty) << "in parts of " << part;
        EXPECT_EQ(encodingName(inParts.encoding), encodingName(found.encoding))
            << "in parts of " << part;
    }
}

// Inserts rather than replaces, shifting every later byte by one; at odd offset 151 in UTF-16 this
// leaves every later unit misaligned.
std::string withByteAt(std::string bytes, std::size_t at, char byte) {
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), byte);
    return bytes;
}

// 4096 fixed bytes spread over all byte values: i=0 gives 0x00, i=1 gives 7919 % 256 = 239, i=13
// gives (102947 + 1) % 256 = 36.
std::string binary() {
    std::string bytes;
    for (int i = 0; i < 4096; ++i) {
        bytes.push_back(static_cast<char>((i * 7919 + i / 13) % 256));
    }
    return bytes;
}

// An Encoding pairs a charset with whether the text starts with a byte order mark, as the
// Utf8MarkAlone case shows, which is the mark and nothing else.
const Encoding Gbk{Charset::Gbk, false};
const Encoding Gb18030{Charset::Gb18030, false};
const Encoding Big5{Charset::Big5, false};
const Encoding Utf8{Charset::Utf8, false};
const Encoding Utf8Bom{Charset::Utf8, true};
const Encoding Utf16Le{Charset::Utf16Le, false};
const Encoding Utf16Be{Charset::Utf16Be, false};
const Encoding Utf16LeBom{Charset::Utf16Le, true};
const Encoding Utf16BeBom{Charset::Utf16Be, true};

// Puts the first non-ASCII byte 4000 bytes in, so detection must look past a long ASCII opening.
const std::string AsciiPage(4000, 'a');

// 😀 in GB18030, one of its four-byte characters; written out, since not
// every system's tables reach them.
const std::string FourByte = "\x94\x39\xFC\x36";

// Empty and AsciiOnly expect Gbk, the answer when no byte tells the charsets apart. The two
// cut-UTF-8 cases stop 101 bytes in, inside a character, and must still read as UTF-8 whether or
// not the sample is complete. Gb18030Marked opens with four bytes that the expected Encoding
// treats as a GB18030 mark.
INSTANTIATE_TEST_SUITE_P(
    Samples, Detect,
    ::testing::Values(
        Sample{"GbkTitleLine", encoded(Charset::Gbk, Title), true, Gbk},
        Sample{"Utf8TitleLine", encoded(Charset::Utf8, Title), true, Utf8},
        Sample{"Big5TitleLine", encoded(Charset::Big5, Title), true, Big5},
        Sample{"Utf8MarkAlone", "\xEF\xBB\xBF", true, Utf8Bom},
        Sample{"Utf8MarkedTitle", encoded(Utf8Bom, Title), true, Utf8Bom},
        Sample{"Utf16LeMarked", encoded(Utf16LeBom, chapters(3)), true, Utf16LeBom},
        Sample{"Utf16BeMarked", encoded(Utf16BeBom, chapters(3)), true, Utf16BeBom},
        Sample{"Utf16LeUnmarked", encoded(Charset::Utf16Le, chapters(3)), true, Utf16Le},
        Sample{"Utf16BeUnmarked", encoded(Charset::Utf16Be, chapters(3)), true, Utf16Be},
        Sample{"Utf16LeTitleLine", encoded(Charset::Utf16Le, Title + "\r\n"), true, Utf16Le},
        Sample{"GbkBook", encoded(Charset::Gbk, chapters(20)), true, Gbk},
        Sample{"Utf8Book", encoded(Charset::Utf8, chapters(20)), true, Utf8},
        Sample{"Big5Book", encoded(Charset::Big5, chapters(20)), true, Big5},
        Sample{"GbkAfterAPageOfAscii", AsciiPage + encoded(Charset::Gbk, chapters(2)), true, Gbk},
        Sample{"Utf8AfterAPageOfAscii", AsciiPage + encoded(Charset::Utf8, chapters(2)), true,
               Utf8},
        Sample{"AsciiOnly", "Snow Road\r\nChapter 1\r\n", true, Gbk},
        Sample{"Empty", "", true, Gbk},
        Sample{"Utf8CutInACharacter", encoded(Charset::Utf8, chapters(2)).substr(0, 101), true,
               Utf8},
        Sample{"Utf8SampleCutInACharacter", encoded(Charset::Utf8, chapters(2)).substr(0, 101),
               false, Utf8},
        // "浣犲ソ" in GBK is the UTF-8 of "你好": the text after it is not.
        Sample{"GbkValidUtf8ForAFewCharacters", encoded(Charset::Gbk, "浣犲ソ，这是一本书。"), true,
               Gbk},
        Sample{"GbkTwoCharactersOfTwoByteUtf8", "\xC4\xA3\xC4\xA3", true, Gbk},
        Sample{"Gb18030FourByte",
               encoded(Charset::Gbk, "书名") + FourByte + encoded(Charset::Gbk, "\r\n正文"), true,
               Gb18030},
        Sample{"Gb18030Marked", "\x84\x31\x95\x33" + encoded(Charset::Gbk, Title), true,
               Encoding{Charset::Gb18030, true}},
        Sample{"GbkTraditional",
               encoded(Charset::Gbk,
                       "《雪中行》作者：某人\r\n第一章 天色將晚，少年揹著劍走進了小鎮。"),
               true, Gbk},
        Sample{"GbkWithANulInside", encoded(Charset::Gbk, chapters(3)) + std::string(1, '\0') + "x",
               true, Gbk},
        Sample{"Binary", binary(), true, {}, Unreadable::Binary},
        // Past the first 16 KiB, where UTF-16 is no longer looked for.
        Sample{"BinaryAfterPagesOfText",
               encoded(Charset::Gbk, chapters(220)) + std::string(8192, '\0'),
               true,
               {},
               Unreadable::Binary},
        Sample{"Utf32Marked",
               std::string("\xFF\xFE\x00\x00"
                           "A\0\0\0",
                           8),
               true,
               {},
               Unreadable::Utf32},
        Sample{"Utf32Unmarked",
               std::string("A\0\0\0B\0\0\0\r\0\0\0\n\0\0\0C\0\0\0", 20),
               true,
               {},
               Unreadable::Utf32},
        Sample{"Utf16MissingItsLastByte",
               encoded(Charset::Utf16Le, chapters(6)).substr(0, 301),
               true,
               {},
               Unreadable::DamagedUtf16},
        Sample{"Utf16WithAByteInserted",
               withByteAt(encoded(Charset::Utf16Le, chapters(6)), 151, 'x'),
               true,
               {},
               Unreadable::DamagedUtf16}),
    [](const auto& info) { return std::string(info.param.name); });

// Every name written by encodingName reads back as itself. "UTF8" also reads as UTF-8 without a
// mark, so reading accepts more spellings than writing produces, while unknown names give an empty
// result.
TEST(Encoding, NamesReadBackAsTheirEncodings) {
    for (const std::string_view name :
         {"gbk", "gb18030", "gb18030-bom", "big5", "utf-8", "utf-8-bom", "utf-16le", "utf-16be",
          "utf-16le-nobom", "utf-16be-nobom"}) {
        const auto encoding = encodingNamed(name);
        ASSERT_TRUE(encoding) << name;
        EXPECT_EQ(encodingName(*encoding), name);
    }
    EXPECT_EQ(encodingNamed("UTF8"), (Encoding{Charset::Utf8, false}));
    EXPECT_FALSE(encodingNamed("latin-1"));
}

// textInCharset gives nothing when the target charset cannot hold every character; Big5 has no
// simplified 简. The checks before the skip run even on systems without a full GB18030 table.
TEST(Encoding, TextsAreOnlyPutWhereTheCharsetHoldsThem) {
    const ByteText simplified(encoded(Charset::Gbk, "简体字"));
    EXPECT_FALSE(textInCharset(simplified, Charset::Big5));
    EXPECT_EQ(textInCharset(simplified, Charset::Utf8), encoded(Charset::Utf8, "简体字"));
    if (!codePageReachesAllOfUnicode()) {
        GTEST_SKIP() << "the system has no GB18030 table (Wine): its four-byte characters "
                        "do not convert";
    }
    // GBK cannot hold the four-byte character, while GB18030 gives the same bytes back unchanged.
    const ByteText emoji(encoded(Charset::Gbk, "笑") + FourByte);
    EXPECT_FALSE(textInCharset(emoji, Charset::Gbk));
    EXPECT_EQ(textInCharset(emoji, Charset::Gb18030), std::string(emoji.bytes()));
    EXPECT_EQ(textInCharset(emoji, Charset::Utf16Le), encoded(Charset::Utf16Le, "笑😀"));
}

// Each failing case lacks something: Big5 has no 简体, E4 B8 is a three-byte sequence cut after two
// bytes, and 00 D8 in UTF-16LE is the lone surrogate D800.
TEST(Encoding, ConversionsLoseNothingOrFail) {
    const std::string utf8 = encoded(Charset::Utf8, chapters(2));
    EXPECT_EQ(convertText(Charset::Utf8, Charset::Gbk, utf8), encoded(Charset::Gbk, chapters(2)));
    EXPECT_EQ(convertText(Charset::Gbk, Charset::Utf16Be, encoded(Charset::Gbk, chapters(2))),
              encoded(Charset::Utf16Be, chapters(2)));
    EXPECT_FALSE(convertText(Charset::Utf8, Charset::Big5, encoded(Charset::Utf8, "简体")));
    EXPECT_FALSE(convertText(Charset::Utf8, Charset::Gbk, "\xE4\xB8"));  // cut
    EXPECT_FALSE(convertText(Charset::Utf16Le, Charset::Utf8, std::string("\x00\xD8", 2)));
}

// unfinishedTail counts the bytes at the end that begin a character not yet complete, which must
// wait for the next block. "书名" is 4 bytes in GBK, so cutting to 3 leaves 1. In "书😀" UTF-16LE, 书
// is 2 bytes and the surrogate pair 4, so cuts at 3, 4 and 5 leave 1, 2 and 3. A complete
// four-byte character before a cut one adds nothing.
TEST(TextRule, CharactersCutByABlockEndWait) {
    struct Case {
        Charset charset;
        std::string bytes;
        std::size_t tail;
    };
    const std::string gbk = encoded(Charset::Gbk, "书名");
    const std::string four = FourByte;
    const std::string utf8 = encoded(Charset::Utf8, "书");
    const std::string le = encoded(Charset::Utf16Le, "书😀");
    for (const Case& c :
         {Case{Charset::Gbk, gbk, 0}, Case{Charset::Gbk, gbk.substr(0, 3), 1},
          Case{Charset::Gb18030, "a" + four, 0}, Case{Charset::Gb18030, "a" + four.substr(0, 2), 2},
          Case{Charset::Gb18030, "a" + four.substr(0, 3), 3},
          Case{Charset::Gb18030, four + four.substr(0, 2), 2}, Case{Charset::Utf8, utf8, 0},
          Case{Charset::Utf8, "a" + utf8.substr(0, 2), 2},
          Case{Charset::Utf8, utf8.substr(0, 1), 1}, Case{Charset::Utf16Le, le, 0},
          Case{Charset::Utf16Le, le.substr(0, 3), 1}, Case{Charset::Utf16Le, le.substr(0, 4), 2},
          Case{Charset::Utf16Le, le.substr(0, 5), 3}}) {
        EXPECT_EQ(TextRule(c.charset).unfinishedTail(c.bytes), c.tail)
            << static_cast<int>(c.charset) << " " << c.bytes.size();
    }
}

// find matches only at character starts. "A丁N" is 41 00 01 4E 4E 00, so 4E 4E at offset 3 spans
// two units and is not found, while "N" starts at 4. U+0A00 is 00 0A and holds a 0A byte that is
// no line feed; the real one is at 4.
TEST(TextRule, FindsOnlyWholeCharacters) {
    // 丁 (U+4E01) in UTF-16LE is 01 4E; "N\x01" spans two units.
    const std::string le = encoded(Charset::Utf16Le, "A丁N");
    const TextRule utf16(Charset::Utf16Le);
    EXPECT_EQ(utf16.find(le, std::string("\x4E\x4E", 2)), std::string::npos);
    EXPECT_EQ(utf16.find(le, encoded(Charset::Utf16Le, "N")), 4U);
    EXPECT_EQ(utf16.findLineFeed(encoded(Charset::Utf16Le, "\u0A00x\n")), 4U);
    const TextRule big5(Charset::Big5);
    // 功 is A5 5C in Big5: its second byte is no backslash.
    EXPECT_EQ(big5.find(encoded(Charset::Big5, "功"), "\\"), std::string::npos);
}

// textLengthBeforeStop counts bytes before the first 0x1A character: 书 is 2 bytes, then 00 1A.
// U+1A00 is 1A 00 and is no stop, so all 2 bytes count. wellFormed's second argument lets a cut
// last character pass: E4 B8 fails with false and passes with true.
TEST(TextRule, StopsAndWellFormedText) {
    const TextRule utf16(Charset::Utf16Be);
    const std::string be = encoded(Charset::Utf16Be, "书\x1A");
    EXPECT_EQ(utf16.textLengthBeforeStop(be), 2U);
    EXPECT_TRUE(utf16.onlyEndMarks(be.substr(2)));
    EXPECT_EQ(utf16.textLengthBeforeStop(encoded(Charset::Utf16Be, "\u1A00")), 2U);
    const TextRule utf8(Charset::Utf8);
    EXPECT_TRUE(utf8.wellFormed(encoded(Charset::Utf8, chapters(1)), false));
    EXPECT_FALSE(utf8.wellFormed(encoded(Charset::Gbk, chapters(1)), false));
    EXPECT_FALSE(utf8.wellFormed("\xE4\xB8", false));
    EXPECT_TRUE(utf8.wellFormed("\xE4\xB8", true));
}

// The quick paths of the UTF-8 check must agree with the decoder on every
// sequence of up to four bytes drawn from the values where the rules turn.
TEST(TextRule, Utf8CheckAgreesWithTheDecoder) {
    // Bytes at the edges of UTF-8 ranges: ASCII limits, continuation bounds, the overlong leads C0
    // and C1, ED before surrogates, and F4, F5 and FF at the top. That gives 24^4 = 331776
    // sequences, each checked in two texts.
    const unsigned char turns[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                   0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC,
                                   0xED, 0xEE, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF};
    const TextRule utf8(Charset::Utf8);
    int disagreements = 0;
    for (const unsigned char a : turns) {
        for (const unsigned char b : turns) {
            for (const unsigned char c : turns) {
                for (const unsigned char d : turns) {
                    // Between characters the quick paths take, and at the end.
                    for (const std::string& text :
                         {std::string("ab\xE4\xB8\xAD") + char(a) + char(b) + char(c) + char(d) +
                              "\xE4\xB8\xAD",
                          std::string{char(a), char(b), char(c), char(d)}}) {
                        const bool wellFormed = utf8.wellFormed(text, false);
                        // Because of the && short-circuit, disagreements grows only on a mismatch;
                        // every mismatch is counted, but only the first five are printed.
                        if (wellFormed != decodeText(Charset::Utf8, text).has_value() &&
                            ++disagreements <= 5) {
                            ADD_FAILURE() << std::hex << int(a) << ' ' << int(b) << ' ' << int(c)
                                          << ' ' << int(d) << ": " << wellFormed;
                        }
                    }
                }
            }
        }
    }
    // The count covers mismatches beyond the five that were printed.
    EXPECT_EQ(disagreements, 0);
}

}  // namespace
}  // namespace juanzhi
