#include "encoding/encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "encoding/code_page.h"
#include "encoding/encoding_detector.h"
#include "encoding/foreign_texts.h"
#include "encoding/unicode.h"
#include "support/encoded.h"
#include "text/text_rule.h"

namespace juanzhi {
namespace {

using testing::encoded;
using testing::FrenchWindows1252;
using testing::ItalianWindows1252;
using testing::JapaneseEucJp;
using testing::JapaneseShiftJis;
using testing::KoreanEucKr;

const std::string Title = "《雪中行》作者：某人";
// Characters that Big5 holds as well as GBK.
const std::string Chapter =
    "第一章 初入江湖\r\n　　天色已晚，少年入山。山中有一老人，名叫白石，他在山中等人。\r\n";

std::string chapters(int count) {
    std::string text = Title + "\r\n";
    for (int i = 0; i < count; ++i) {
        text += Chapter;
    }
    return text;
}

// Traditional characters, many of which GBK holds outside GB2312, with
// second bytes 0x40-0x7E.
const std::string Traditional =
    "第一章 風雪夜歸人\r\n"
    "　　天色將晚，北風捲著雪花撲面而來。少年揹著一柄舊劍，踏著沒膝的積雪走進了小鎮。鎮口的客棧還"
    "亮著燈，掌櫃是個鬚髮皆白的老人，正坐在爐邊溫酒。「客官從哪裡來？」老人問道。少年說自己從山那"
    "邊的村子來，要去京城尋找失散多年的兄長。老人點點頭，給他端來一碗熱騰騰的麵條。\r\n";
// English words and numbers between Chinese, with full-width punctuation.
const std::string WithEnglish =
    "第三章 Wi-Fi 与 Email\r\n"
    "　　他打开 MacBook，登录了 Gmail 账号，发现有一封来自 Dr. Smith 的邮件：“Please call me "
    "ASAP.”他皱了皱眉，拿起 iPhone 拨通了电话（号码是 +1-202-555-0143）。“Hello？”对方的声音有"
    "些沙哑。对方说 project 的 deadline 提前到了 Friday，让他今晚把 report 发过去。\r\n";

// `text` repeated to at least `size` bytes.
std::string repeated(const std::string& text, std::size_t size) {
    std::string bytes;
    while (bytes.size() < size) {
        bytes += text;
    }
    return bytes;
}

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
    const Detection found = detectEncoding(sample.bytes, sample.complete);
    EXPECT_EQ(found.unreadable, sample.unreadable);
    if (sample.unreadable == Unreadable::None) {
        EXPECT_EQ(encodingName(found.encoding), encodingName(sample.expected));
    }
    // Whatever the parts a book is read in: each reading carries its state
    // from part to part.
    for (const std::size_t part : std::initializer_list<std::size_t>{1, 3, 4093}) {
        EncodingDetector detector;
        for (std::size_t at = 0; at < sample.bytes.size(); at += part) {
            detector.feed(std::string_view(sample.bytes).substr(at, part));
        }
        const Detection inParts = detector.result(sample.complete);
        EXPECT_EQ(inParts.unreadable, found.unreadable) << "in parts of " << part;
        EXPECT_EQ(inParts.certainty, found.certainty) << "in parts of " << part;
        EXPECT_EQ(encodingName(inParts.encoding), encodingName(found.encoding))
            << "in parts of " << part;
    }
}

std::string withByteAt(std::string bytes, std::size_t at, char byte) {
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), byte);
    return bytes;
}

std::string binary() {
    std::string bytes;
    for (int i = 0; i < 4096; ++i) {
        bytes.push_back(static_cast<char>((i * 7919 + i / 13) % 256));
    }
    return bytes;
}

const Encoding Gbk{Charset::Gbk, false};
const Encoding Gb18030{Charset::Gb18030, false};
const Encoding Big5{Charset::Big5, false};
const Encoding Utf8{Charset::Utf8, false};
const Encoding Utf8Bom{Charset::Utf8, true};
const Encoding Utf16Le{Charset::Utf16Le, false};
const Encoding Utf16Be{Charset::Utf16Be, false};
const Encoding Utf16LeBom{Charset::Utf16Le, true};
const Encoding Utf16BeBom{Charset::Utf16Be, true};

const std::string AsciiPage(4000, 'a');

// 😀 in GB18030, one of its four-byte characters; written out, since not
// every system's tables reach them.
const std::string FourByte = "\x94\x39\xFC\x36";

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
               Unreadable::DamagedUtf16},
        Sample{"Utf8WithFfFirst",
               "\xFF" + encoded(Charset::Utf8, chapters(20)),
               true,
               {},
               Unreadable::DamagedUtf8},
        Sample{"Utf8WithAByteLost",
               encoded(Charset::Utf8, chapters(20)).erase(1001, 1),
               true,
               {},
               Unreadable::DamagedUtf8},
        // Past the first 16 KiB, inside a character.
        Sample{"Utf8WithAStrayByteFarIn",
               withByteAt(encoded(Charset::Utf8, chapters(150)), 17001, 'x'),
               true,
               {},
               Unreadable::DamagedUtf8},
        Sample{"JapaneseShiftJis", JapaneseShiftJis, true, {}, Unreadable::NotChinese},
        Sample{"JapaneseEucJp", JapaneseEucJp, true, {}, Unreadable::NotChinese},
        Sample{"KoreanEucKr", KoreanEucKr, true, {}, Unreadable::NotChinese},
        Sample{"FrenchWindows1252", FrenchWindows1252, true, {}, Unreadable::NotChinese},
        Sample{"ItalianWindows1252", ItalianWindows1252, true, {}, Unreadable::NotChinese},
        Sample{"GbkTraditionalPage", encoded(Charset::Gbk, Traditional), true, Gbk},
        Sample{"GbkTraditionalBook", repeated(encoded(Charset::Gbk, Traditional), 65536), true,
               Gbk},
        Sample{"Big5TraditionalPage", encoded(Charset::Big5, Traditional), true, Big5},
        Sample{"GbkWithEnglishWords", encoded(Charset::Gbk, WithEnglish), true, Gbk},
        // 雪中行 as UTF-16 holds no zero byte, and reads as GBK of rare
        // characters between ASCII.
        Sample{
            "Utf16LeHanziOnly", encoded(Charset::Utf16Le, "雪中行"), true, {}, Unreadable::Unknown},
        Sample{
            "Utf16BeHanziOnly", encoded(Charset::Utf16Be, "雪中行"), true, {}, Unreadable::Unknown},
        Sample{"GbkTwoCharacters", encoded(Charset::Gbk, "雪中"), true, Gbk},
        // 中文学 as UTF-16 reads as GBK of ASCII around one rare character:
        // nothing odd but the want of a common one.
        Sample{
            "Utf16LeRareAsGbk", encoded(Charset::Utf16Le, "中文学"), true, {}, Unreadable::Unknown},
        Sample{
            "Utf16BeRareAsGbk", encoded(Charset::Utf16Be, "中文学"), true, {}, Unreadable::Unknown},
        Sample{"GbkShortTitle", encoded(Charset::Gbk, "红楼梦"), true, Gbk},
        // GB18030's four-byte form beyond the characters it names (ラーが発
        // in UTF-16BE): no converter reads it, so it is no GB18030.
        Sample{"UnusedGb18030FourBytes", "0\xE9\x30\xFC\x30Lvz", true, {}, Unreadable::Mixed},
        // Too few trails 0x40-0x7E to tell by them; as GBK, symbols and
        // extension areas.
        Sample{"Big5LineAmongEnglish",
               encoded(Charset::Big5, "Chapter 1: 我的iPhone 15 Pro 價格是 999 美元\n"), true,
               Big5},
        Sample{"GbkLineAmongEnglish", encoded(Charset::Gbk, "第3章 我的iPhone 15 Pro"), true, Gbk},
        // 长 is B3A4, where EUC-KR puts Hangul; Korean has spaces between.
        Sample{"GbkOneCharacterRepeated", repeated(encoded(Charset::Gbk, "长"), 200), true, Gbk},
        Sample{"GbkLineAfterEnglish", encoded(Charset::Gbk, "Chapter 1: 红楼梦 第一回"), true,
               Gbk}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts whose bytes fit another reading nearly as well are unsure, naming
// it; texts with enough to tell are sure, whatever else they hold.
struct Margin {
    const char* name;
    std::string bytes;
    Certainty certainty;  // Unsure, or what a sure decision may be: not Unsure
    Rival rival = Rival::None;
    Charset sure = Charset::Gbk;  // what a sure decision decides
};

class DetectMargin : public ::testing::TestWithParam<Margin> {};

TEST_P(DetectMargin, IsUnsureOnlyWhereAnotherReadingFits) {
    const Margin& margin = GetParam();
    const Detection found = detectEncoding(margin.bytes, true);
    EXPECT_EQ(found.unreadable, Unreadable::None);
    if (margin.certainty == Certainty::Unsure) {
        EXPECT_EQ(found.certainty, Certainty::Unsure);
        EXPECT_EQ(found.rival, margin.rival);
    } else {
        EXPECT_NE(found.certainty, Certainty::Unsure);
        EXPECT_EQ(encodingName(found.encoding), encodingName({margin.sure, false}));
    }
}

// A table drawn in GBK's box characters (row A9, Big5's frequent block).
std::string boxTable(std::size_t size) {
    return repeated(encoded(Charset::Gbk,
                            "┌──┬──┐\r\n│雪中│行人│\r\n├──┼──┤\r\n"
                            "│风雪│夜归│\r\n└──┴──┘\r\n"),
                    size);
}

// The same in GBK's double lines (row A8, trails 0x40-0x7E: Big5's
// hallmark, on its frequent hanzi).
std::string doubleTable(std::size_t size) {
    return repeated(encoded(Charset::Gbk,
                            "╔════╦════╗\r\n║雪中║行人║\r\n╠════╬════╣\r\n"
                            "║风雪║夜归║\r\n╚════╩════╝\r\n"),
                    size);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, DetectMargin,
    ::testing::Values(
        // 籌筆驛: traditional characters GBK puts where Big5 has its own.
        Margin{"GbkTraditionalTitle", encoded(Charset::Gbk, "籌筆驛"), Certainty::Unsure,
               Rival::Gbk},
        Margin{"Big5TwoCharacters", "\xAD\xB7\xB3\xB7", Certainty::Unsure, Rival::Big5},
        Margin{"KoreanLine",
               "\xB9\xAE\xB9\xFD \xB0\xCB\xBB\xE7\xB8\xA6 \xC7\xD5\xB4\xCF\xB4\xD9\r\n",
               Certainty::Unsure, Rival::Korean},
        Margin{"KoreanWord", "\xC7\xD1\xB1\xB9\xBE\xEE", Certainty::Unsure, Rival::Korean},
        Margin{"WesternWord", "caf\xE9ine", Certainty::Unsure, Rival::Western},
        Margin{"ShiftJisKana", "1. \x82\xD0\x82\xE7", Certainty::Unsure, Rival::Japanese},
        Margin{"Utf8AccentedLetters", "Caf\xC3\xA9 cr\xC3\xA8me", Certainty::Unsure, Rival::Utf8},
        Margin{"Cp1252CutUtf8AtTheEnd", "Aas\xE1", Certainty::Unsure, Rival::Western},
        Margin{"Cp1252LetterInsideAWord",
               "Registergr\xF6\xDF"
               "e\r\n",
               Certainty::Unsure, Rival::Western},
        // A Spanish ¡ before a capital is Big5's ﹑ before a trail byte;
        // one full-width comma among English words is £¬ in Windows-1252.
        Margin{"SpanishExclamation", "Repito: \xA1No haga esto", Certainty::Unsure, Rival::Big5},
        // Western text whose only high byte ends it, cut from GBK's view:
        // no evidence of GBK at all.
        Margin{"WesternEndingInAMark", "Sicherungspunkt \xBB", Certainty::Unsure, Rival::Western},
        // ą in Windows-1250, and as well a half-width kana in Shift-JIS.
        Margin{"PolishEndingInALetter", "Przegl\xB9", Certainty::Unsure, Rival::Japanese},
        // A lead at the end that no reading takes (a book cut short): the
        // weighing has nothing to go by and leaves the decision as it is.
        Margin{"LetterThenALoneLead", "\\L\x81", Certainty::Assumed},
        // Russian: перанд in KOI8-R, БЛОК in Windows-1251, both common
        // hanzi as GBK.
        Margin{"Koi8RWordAndAscii", "\xD0\xC5\xD2\xC1\xCE\xC4 %s0x%l", Certainty::Unsure,
               Rival::Cyrillic},
        Margin{"Windows1251CapitalWord", "\xC1\xCB\xCE\xCA", Certainty::Unsure, Rival::Cyrillic},
        // рритор in UTF-8: six pairs GBK takes as well.
        Margin{"Utf8RussianWord", "\xD1\x80\xD1\x80\xD0\xB8\xD1\x82\xD0\xBE\xD1\x80\n",
               Certainty::Unsure, Rival::Utf8},
        Margin{"GbkCommaAmongEnglish", "Hello\xA3\xACworld", Certainty::Unsure, Rival::Western},
        // 是 in Big5: ¬O as Western, a rare sign before a capital.
        Margin{"Big5OneCommonCharacter", "\xAC\x4F", Certainty::Likely, Rival::None, Charset::Big5},
        // UTF-16 that fits either way round: ASCII one way is hanzi the
        // other (h is U+6800); the order whose hanzi are common is taken,
        // and a drawn line (─, or %%%% the other way) stays unsure.
        Margin{"Utf16BeFittingBothOrders", encoded(Charset::Utf16Be, "   |显示第二行   "),
               Certainty::Likely, Rival::None, Charset::Utf16Be},
        Margin{"Utf16BeAsciiWords", encoded(Charset::Utf16Be, "hello world"), Certainty::Likely,
               Rival::None, Charset::Utf16Be},
        Margin{"Utf16LeDrawnLine", encoded(Charset::Utf16Le, "────────────"), Certainty::Unsure,
               Rival::Utf16},
        // 整 and, as GBK, a box-drawing character that draws no table.
        Margin{"Big5WordWithABoxCode", "\xBE\xE3\xA9\xCA", Certainty::Unsure, Rival::Big5},
        // Hanja in EUC-KR: as GBK, GB2312's rare second level and a private
        // area.
        Margin{"EucKrHanja", "\xF4\xB8\xD7\xA3\xF8\xA2\xDD\xBB", Certainty::Unsure, Rival::Korean},
        // Every lead in Hangul's rows: as well a Korean word.
        Margin{"GbkTitleOfHangulBytes", encoded(Charset::Gbk, "红楼梦"), Certainty::Unsure,
               Rival::Korean},
        Margin{"GbkTitle", encoded(Charset::Gbk, "天下"), Certainty::Assumed},
        // One character is too little to tell: 雪 is as well a kanji in
        // EUC-JP.
        Margin{"GbkOneCharacter", encoded(Charset::Gbk, "雪"), Certainty::Unsure, Rival::Japanese},
        // Short texts whose bytes fit several code pages: the reading of
        // common characters wins where it is far ahead of every other.
        Margin{"GbkWordsOfHangulBytes", encoded(Charset::Gbk, "分配公共符号"), Certainty::Likely},
        Margin{"GbkTransliteration", encoded(Charset::Gbk, "阿德拉姆語"), Certainty::Likely},
        Margin{"Big5Title", "\xB0\x74\xB8\x6D\xA4\xE5\xA5\xF3", Certainty::Likely, Rival::None,
               Charset::Big5},
        Margin{"Big5TwoShortLines", "\xB1\xC4\xAE\xE1\xA4\x6C\n\xAA\xBE\xA7\x67\xB1\xFD\xA6\x56",
               Certainty::Likely, Rival::None, Charset::Big5},
        // 東京物語 in EUC-JP, 가 and 레퍼런스 in EUC-KR: as GBK, rare
        // hanzi or as common as their own script.
        Margin{"EucJpKanjiTitle", "\xC5\xEC\xB5\xFE\xCA\xAA\xB8\xEC", Certainty::Unsure,
               Rival::Japanese},
        Margin{"EucKrOneSyllable", "\xB0\xA1", Certainty::Unsure, Rival::Korean},
        Margin{"EucKrLoanword", "\xB7\xB9\xC6\xDB\xB7\xB1\xBD\xBA", Certainty::Unsure,
               Rival::Korean},
        Margin{"GbkChapters", encoded(Charset::Gbk, chapters(2)), Certainty::Likely},
        Margin{"GbkOpeningWithABoxTable", boxTable(12000) + encoded(Charset::Gbk, chapters(60)),
               Certainty::Likely},
        Margin{"GbkBoxTableAlone", boxTable(16384), Certainty::Likely},
        Margin{"GbkOpeningWithADoubleTable",
               doubleTable(40000) + encoded(Charset::Gbk, chapters(60)), Certainty::Likely},
        Margin{"GbkDoubleTableAlone", doubleTable(4096), Certainty::Likely},
        Margin{"GbkShortTextUnderALine",
               encoded(Charset::Gbk, "════════════\r\n　　雪中行人，风雪夜归。\r\n"),
               Certainty::Likely},
        Margin{"GbkShortTextInABox",
               encoded(Charset::Gbk, "┌──────────┐\r\n│今天天气很好│\r\n└──────────┘\r\n"),
               Certainty::Likely},
        // A dog barks in Big5 (汪汪汪): one such run is no drawn line.
        Margin{"Big5Barking",
               encoded(Charset::Big5, "小狗汪汪汪地叫著，從門外跑了進來，我們都笑了。"),
               Certainty::Likely, Rival::None, Charset::Big5},
        // A line of Japanese quoted in a Chinese book.
        Margin{"GbkQuotingKana",
               encoded(Charset::Gbk, chapters(6) + "　　「ありがとう」と彼女は言った。\r\n"),
               Certainty::Likely}),
    [](const auto& info) { return std::string(info.param.name); });

// A UTF-8 book with one byte overwritten, lost or added, in its first
// character, in the part a job reads to find its encoding, or past it:
// read whole, it is damaged UTF-8; read until decided, UTF-8 or damaged,
// never GBK.
TEST(DetectDamagedUtf8, OneBadByteAnywhere) {
    struct Damage {
        const char* name;
        std::string (*apply)(std::string bytes, std::size_t at);
    };
    const Damage damages[] = {
        {"0xFF over a byte",
         [](std::string b, std::size_t at) { return b.replace(at, 1, "\xFF"); }},
        {"a byte lost", [](std::string b, std::size_t at) { return b.erase(at, 1); }},
        {"a stray byte", [](std::string b, std::size_t at) { return b.insert(at, "\x80"); }},
    };
    const std::string chapter = encoded(Charset::Utf8, Chapter);
    for (const std::size_t size : {std::size_t{2048}, std::size_t{16384}, std::size_t{1} << 20}) {
        const std::string book = repeated(chapter, size);
        // Inside a character: a lost ASCII byte leaves whole UTF-8.
        for (std::size_t at : {std::size_t{0}, std::min<std::size_t>(size / 2, 8191),
                               std::min<std::size_t>(size - 7, 20001)}) {
            while ((static_cast<unsigned char>(book[at]) & 0xC0) != 0x80) {
                ++at;
            }
            for (const Damage& damage : damages) {
                SCOPED_TRACE(std::to_string(size) + " bytes, at " + std::to_string(at) + ", " +
                             damage.name);
                const std::string damaged = damage.apply(book, at);
                EXPECT_EQ(detectEncoding(damaged, true).unreadable, Unreadable::DamagedUtf8);
                EncodingDetector detector;
                std::size_t fed = 0;
                for (; fed < damaged.size() && !detector.decided(); fed += 16384) {
                    detector.feed(std::string_view(damaged).substr(fed, 16384));
                }
                const Detection early = detector.result(fed >= damaged.size());
                EXPECT_TRUE(early.unreadable == Unreadable::DamagedUtf8 ||
                            (early.unreadable == Unreadable::None &&
                             early.encoding.charset == Charset::Utf8));
            }
        }
    }
}

// A GB18030 book whose first four-byte character lies far in: read whole,
// GB18030.
TEST(DetectGb18030, FourBytesFarIn) {
    const std::string page = encoded(Charset::Gbk, Traditional);
    std::string book = repeated(page, 280423 - page.size());
    book.append(280423 - book.size(), ' ');
    book += FourByte;
    book += repeated(page, (std::size_t{1} << 20) - book.size());
    EXPECT_EQ(encodingName(detectEncoding(book, true).encoding), encodingName(Gb18030));
}

// A file of no text is read only until decided, a few KiB, and what that
// says is what the whole file says.
TEST(DetectNoText, DecidesEarlyAsTheWholeFile) {
    std::mt19937 random(20);
    std::string noise(std::size_t{4} << 20, '\0');
    for (char& byte : noise) {
        byte = static_cast<char>(random() & 0xFF);
    }
    std::string utf32;
    for (const char c : std::string("Snow road, chapter one.\r\n")) {
        utf32 += std::string{c, '\0', '\0', '\0'};
    }
    struct File {
        const char* name;
        std::string bytes;
        Unreadable unreadable;
    };
    for (const File& file :
         {File{"random bytes", noise, Unreadable::Binary},
          File{"zeros", std::string(std::size_t{4} << 20, '\0'), Unreadable::Binary},
          File{"UTF-32", repeated(utf32, std::size_t{4} << 20), Unreadable::Utf32},
          File{"zeros, then text",
               std::string(4096, '\0') +
                   repeated(encoded(Charset::Gbk, Chapter), std::size_t{1} << 20),
               Unreadable::Binary}}) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(detectEncoding(file.bytes, true).unreadable, file.unreadable);
        // Small parts, so that it is decided where it first can be.
        for (const std::size_t part : {std::size_t{256}, std::size_t{16384}}) {
            EncodingDetector detector;
            std::size_t fed = 0;
            for (; fed < file.bytes.size() && !detector.decided(); fed += part) {
                detector.feed(std::string_view(file.bytes).substr(fed, part));
            }
            EXPECT_LE(fed, std::size_t{16384}) << "in parts of " << part;
            EXPECT_EQ(detector.result(false).unreadable, file.unreadable) << "in parts of " << part;
        }
    }
}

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

TEST(Encoding, TextsAreOnlyPutWhereTheCharsetHoldsThem) {
    const ByteText simplified(encoded(Charset::Gbk, "简体字"));
    EXPECT_FALSE(textInCharset(simplified, Charset::Big5));
    EXPECT_EQ(textInCharset(simplified, Charset::Utf8), encoded(Charset::Utf8, "简体字"));
    if (!codePageReachesAllOfUnicode()) {
        GTEST_SKIP() << "the system has no GB18030 table (Wine): its four-byte characters "
                        "do not convert";
    }
    const ByteText emoji(encoded(Charset::Gbk, "笑") + FourByte);
    EXPECT_FALSE(textInCharset(emoji, Charset::Gbk));
    EXPECT_EQ(textInCharset(emoji, Charset::Gb18030), std::string(emoji.bytes()));
    EXPECT_EQ(textInCharset(emoji, Charset::Utf16Le), encoded(Charset::Utf16Le, "笑😀"));
}

TEST(Encoding, ConversionsLoseNothingOrFail) {
    const std::string utf8 = encoded(Charset::Utf8, chapters(2));
    EXPECT_EQ(convertText(Charset::Utf8, Charset::Gbk, utf8), encoded(Charset::Gbk, chapters(2)));
    EXPECT_EQ(convertText(Charset::Gbk, Charset::Utf16Be, encoded(Charset::Gbk, chapters(2))),
              encoded(Charset::Utf16Be, chapters(2)));
    EXPECT_FALSE(convertText(Charset::Utf8, Charset::Big5, encoded(Charset::Utf8, "简体")));
    EXPECT_FALSE(convertText(Charset::Utf8, Charset::Gbk, "\xE4\xB8"));  // cut
    EXPECT_FALSE(convertText(Charset::Utf16Le, Charset::Utf8, std::string("\x00\xD8", 2)));
}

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

// Edits that would split a character of the old text or join two are
// found before the new text is put in place.
TEST(EditCheck, FindsEditsThatSplitOrJoinCharacters) {
    const struct {
        const char* name;
        Charset charset;
        std::vector<std::pair<bool, std::string>> pieces;  // added?, bytes
        bool broken;
    } cases[] = {
        {"whole pieces",
         Charset::Gbk,
         {{false,
           "\xD1\xA9"
           "a"},
          {true, "\xB7\xE7"},
          {false, "b"}},
         false},
        {"an addition after a lead", Charset::Gbk, {{false, "a\xD1"}, {true, "\xA9"}}, true},
        {"a lone lead added", Charset::Gbk, {{false, "a"}, {true, "b\xB7"}, {false, "c"}}, true},
        {"a byte no pair has", Charset::Big5, {{false, "a"}, {true, "\xA4\x80"}}, true},
        {"a four-byte character whole", Charset::Gb18030, {{false, "a"}, {true, FourByte}}, false},
        {"half a UTF-8 character kept", Charset::Utf8, {{false, "a\xE4\xB8"}, {true, "x"}}, true},
        {"an odd byte added to UTF-16", Charset::Utf16Le, {{false, "a\0"}, {true, "x"}}, true},
        {"the old text's own cut end", Charset::Gbk, {{true, "x"}, {false, "a\xD1"}}, false},
    };
    for (const auto& test : cases) {
        EditCheck check{TextRule(test.charset)};
        for (const auto& [added, bytes] : test.pieces) {
            added ? check.added(bytes) : check.kept(bytes);
        }
        EXPECT_EQ(check.broken(), test.broken) << test.name;
    }
}

// The quick paths of the UTF-8 check must agree with the decoder on every
// sequence of up to four bytes drawn from the values where the rules turn.
TEST(TextRule, Utf8CheckAgreesWithTheDecoder) {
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
    EXPECT_EQ(disagreements, 0);
}

}  // namespace
}  // namespace juanzhi
