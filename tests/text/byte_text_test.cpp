/*
 * Tests the code-page text helpers: a text ends at its first NUL, search and replace step one
 * character at a time so no match starts on a second byte, cuts clamp to the text, and numbers go
 * to text and back. Table cases each pin down one situation. A random run compares findText and
 * replaceAll with small reference versions written straight from the character rule. gbk() builds
 * readable Chinese texts, and raw() builds exact bytes, including sequences that are no valid GBK.
 */
#include "text/byte_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/gbk.h"

namespace juanzhi {
namespace {

using test::gbk;
using test::raw;

// The constructor stops at the first NUL even when the view's length runs past it. fromBuffer does
// the same, so a buffer that starts with NUL gives an empty text. 第一章 is three two-byte
// characters, hence 6.
TEST(ByteText, EndsBeforeTheFirstNul) {
    EXPECT_EQ(ByteText(std::string_view("ab\0cd", 5)).bytes(), "ab");
    EXPECT_EQ(ByteText::fromBuffer(std::string("\0x", 2)).bytes(), "");
    EXPECT_EQ(gbk("第一章").size(), 6U);
}

// One search case: the text, the pattern, and the byte offset of the first match, or NotFound.
struct SearchCase {
    const char* name;
    ByteText text;
    ByteText pattern;
    std::size_t first;

    // Prints only the case's name, so a failing parameter is reported by name rather than as two
    // hex dumps.
    friend void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }
};

class Search : public testing::TestWithParam<SearchCase> {};

TEST_P(Search, FindsOnlyAtCharacterStarts) {
    const SearchCase& c = GetParam();
    EXPECT_EQ(findText(c.text, c.pattern), c.first);
}

// The last argument names each instance after its case. In SecondByteIsNoBracket, 0x81 is a lead
// byte that owns the 0x5B after it, so [ is not found. In SecondByteIsNoBackslash, 0x81 takes the
// first backslash, so the match is the second one, at 3. LoneHighByteAtTheEnd shows that a high
// byte with nothing after it is a one-byte character, found at 1. An empty pattern matches at 0.
INSTANTIATE_TEST_SUITE_P(
    ByteText, Search,
    testing::Values(
        // BF D5 C2 B7: D5 C2 ("章") straddles the two characters 空 and 路.
        SearchCase{"StraddlingPair", raw("\xBF\xD5\xC2\xB7"), gbk("章"), NotFound},
        SearchCase{"SecondByteIsNoBracket", raw("\x81\x5B"), raw("["), NotFound},
        SearchCase{"SecondByteIsNoBackslash", raw("a\x81\\\\"), raw("\\"), 3},
        SearchCase{"ChapterHeading", gbk("第一章"), gbk("章"), 4},
        SearchCase{"FirstAngle", gbk("《甲》《乙》"), gbk("》"), 4},
        SearchCase{"LoneHighByteAtTheEnd", raw("a\xB0"), raw("\xB0"), 1},
        SearchCase{"PatternLongerThanText", raw("ab"), raw("abc"), NotFound},
        SearchCase{"PatternInEmptyText", ByteText(), raw("a"), NotFound},
        SearchCase{"EmptyPattern", raw("abc"), ByteText(), 0},
        SearchCase{"LatinCaseKeptApart", raw("ABCabc"), raw("abc"), 3}),
    [](const auto& info) { return info.param.name; });

// Lengths count bytes, not characters: 3 keeps half of the second character, and any length past
// the end gives the whole text.
TEST(ByteText, LeftTextCutsByBytesAndClamps) {
    const ByteText text = raw("\xB5\xDA\xD5\xC2");  // 第章
    EXPECT_EQ(leftText(text, 3), raw("\xB5\xDA\xD5"));
    EXPECT_EQ(leftText(text, 4), text);
    EXPECT_EQ(leftText(text, 99), text);
    EXPECT_EQ(leftText(text, 0), ByteText());
}

// Start and length are in bytes. A start at the end gives an empty text, and a length past the
// end, NotFound included, stops there: start 4 and length 10 on abcdef give ef.
TEST(ByteText, MidTextCutsByBytesAndClamps) {
    const ByteText text = raw("abcdef");
    struct Case {
        std::size_t start;
        std::size_t length;
        const char* expected;
    };
    for (const Case& c : {Case{1, 3, "bcd"}, Case{0, 3, "abc"}, Case{6, 1, ""}, Case{5, 1, "f"},
                          Case{4, 10, "ef"}, Case{4, NotFound, "ef"}, Case{0, 0, ""}}) {
        EXPECT_EQ(midText(text, c.start, c.length), raw(c.expected))
            << "start " << c.start << ", length " << c.length;
    }
}

// One replace case: the text, the search, the replacement and the expected result.
struct ReplaceCase {
    const char* name;
    ByteText text;
    ByteText search;
    ByteText replacement;
    ByteText expected;

    friend void PrintTo(const ReplaceCase& c, std::ostream* out) { *out << c.name; }
};

class Replace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(Replace, ReplacesLeftToRightWithoutOverlap) {
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(replaceAll(c.text, c.search, c.replacement), c.expected);
}

// In NoOverlap the scan resumes after each match, so in aaa only the first aa is replaced and ba
// is left. In ReplacementNotSearchedAgain each inserted aa is skipped, so aa becomes aaaa and
// stops there. RemovesLineBreaksOnly removes each CR LF pair and keeps a lone CR or LF.
// TrailingHighByteKept copies a final lead byte that has no second byte as it is.
INSTANTIATE_TEST_SUITE_P(
    ByteText, Replace,
    testing::Values(
        ReplaceCase{"NoOverlap", raw("aaa"), raw("aa"), raw("b"), raw("ba")},
        ReplaceCase{"ReplacementNotSearchedAgain", raw("aa"), raw("a"), raw("aa"), raw("aaaa")},
        ReplaceCase{"RemovesLineBreaksOnly", raw("a\r\nb\rc\nd\r\n"), raw("\r\n"), ByteText(),
                    raw("ab\rc\nd")},
        ReplaceCase{"EmptySearch", raw("abc"), ByteText(), raw("x"), raw("abc")},
        ReplaceCase{"EmptyText", ByteText(), raw("a"), raw("x"), ByteText()},
        ReplaceCase{"StraddlingPairUntouched", raw("\xBF\xD5\xC2\xB7"), gbk("章"), raw("x"),
                    raw("\xBF\xD5\xC2\xB7")},
        ReplaceCase{"TrailingHighByteKept", raw("ab\xB0"), raw("b"), raw("c"), raw("ac\xB0")},
        ReplaceCase{"CaseKeptApart", raw("ABC abc"), raw("abc"), raw("x"), raw("ABC x")},
        ReplaceCase{"SeveralLines", gbk("第一章\r\n正文\r\n第一章\r\n"), gbk("第一章\r\n正文"),
                    gbk("序"), gbk("序\r\n第一章\r\n")},
        ReplaceCase{"Deletes", gbk("甲乙甲丙"), gbk("甲"), ByteText(), gbk("乙丙")}),
    [](const auto& info) { return info.param.name; });

// replaceAllBytes works on the whole string and does not stop at NUL. In the six bytes a, NUL, b,
// 0xB0, NUL, a, the lead byte 0xB0 takes the second NUL as its second byte, and both a's become
// xy.
TEST(ByteText, ReplaceAllBytesKeepsNulBytes) {
    // A lead byte takes the NUL after it as its second byte.
    const std::string book(
        "a\0b\xB0\0"
        "a",
        6);
    // The explicit length 8 keeps the NULs that a plain literal would end at: xy, NUL, b, 0xB0,
    // NUL, xy.
    EXPECT_EQ(replaceAllBytes(book, "a", "xy"), std::string("xy\0b\xB0\0"
                                                            "xy",
                                                            8));
}

// The search as the character rule states it, one character at a time.
std::size_t referenceFind(std::string_view text, std::string_view pattern) {
    // Steps from one character start to the next: two bytes from a byte at or above 0x80 that has
    // a byte after it, otherwise one. A two-byte step needs a following byte, so at never passes
    // the end and text.size() - at cannot wrap.
    for (std::size_t at = 0; text.size() - at >= pattern.size() && at < text.size();
         at += (static_cast<unsigned char>(text[at]) >= 0x80 && at + 1 < text.size())
                   ? std::size_t{2}
                   : std::size_t{1}) {
        if (text.substr(at, pattern.size()) == pattern) {
            return at;
        }
    }
    return NotFound;
}

// At each character start a match is replaced and skipped whole, and anything else copies that
// character's one or two bytes. Once fewer bytes remain than the search holds, the rest is copied
// unchanged: aaa with search aa gives the replacement followed by a.
std::string referenceReplace(std::string_view text, std::string_view search,
                             std::string_view replacement) {
    std::string result;
    std::size_t at = 0;
    while (text.size() - at >= search.size()) {
        if (text.substr(at, search.size()) == search) {
            result += replacement;
            at += search.size();
        } else {
            const std::size_t length =
                (static_cast<unsigned char>(text[at]) >= 0x80 && at + 1 < text.size()) ? 2 : 1;
            result += text.substr(at, length);
            at += length;
        }
    }
    result += text.substr(at);
    return result;
}

// Random texts over a few bytes that make lead bytes, second bytes that look
// like markers, and straddling matches common. Texts come in runs of high
// bytes only, low bytes only or both, as Chinese text, ASCII and a mix do.
TEST(ByteText, SearchesAgreeWithTheCharacterRuleOnRandomTexts) {
    // The fixed seed makes every run draw the same texts, so a failure repeats.
    std::mt19937 random(20261211);
    // Three low bytes, two of them the markers a search must not find inside a character, and four
    // bytes at or above 0x80 that act as lead bytes.
    const std::string alphabet = "a\\[\x81\xB0\xD5\xC2";
    const std::string low = "a\\[";
    const std::string high = "\x81\xB0\xD5\xC2";
    const auto randomText = [&](std::size_t maxLength) {
        // Lengths run from 0 to maxLength inclusive, so empty texts are drawn too.
        std::string text(random() % (maxLength + 1), ' ');
        const std::string* run = &alphabet;
        for (char& c : text) {
            // On average one character in twelve switches the run to all bytes, low bytes only or
            // high bytes only.
            if (random() % 12 == 0) {
                const std::string* kinds[] = {&alphabet, &low, &high};
                run = kinds[random() % 3];
            }
            c = (*run)[random() % run->size()];
        }
        return text;
    };
    // Texts are up to 100 bytes, patterns up to 3 and replacements up to 2.
    for (int round = 0; round < 20000; ++round) {
        const std::string text = randomText(100);
        const std::string pattern = randomText(3);
        // Only non-empty patterns are compared here; the table cases above cover empty ones.
        if (pattern.empty()) {
            continue;
        }
        const std::string replacement = randomText(2);
        // A failure reports the text and pattern that caused it, and ASSERT stops the run at the
        // first disagreement.
        SCOPED_TRACE(testing::PrintToString(text) + " / " + testing::PrintToString(pattern));
        ASSERT_EQ(findText(ByteText(text), ByteText(pattern)), referenceFind(text, pattern));
        ASSERT_EQ(replaceAll(ByteText(text), ByteText(pattern), ByteText(replacement)).bytes(),
                  referenceReplace(text, pattern, replacement));
    }
}

// Parts are joined in argument order, and an empty part adds nothing.
TEST(ByteText, ConcatTextsJoinsInOrder) {
    EXPECT_EQ(concatTexts(raw("D:"), raw("\\"), ByteText(), gbk("书名"), raw(".txt")),
              gbk("D:\\书名.txt"));
}

// A double that holds a whole number prints with no fraction or exponent, even at thirteen digits.
TEST(ByteText, NumberToTextWritesPlainDecimals) {
    EXPECT_EQ(numberToText(0), raw("0"));
    EXPECT_EQ(numberToText(10), raw("10"));
    EXPECT_EQ(numberToText(-7), raw("-7"));
    EXPECT_EQ(numberToText(1.0), raw("1"));
    EXPECT_EQ(numberToText(3.0), raw("3"));
    EXPECT_EQ(numberToText(2.5), raw("2.5"));
    EXPECT_EQ(numberToText(1234567890123.0), raw("1234567890123"));
    EXPECT_EQ(numberToText(0.1 + 0.2), raw("0.3"));  // 13 significant digits
}

// Only the leading number is read: empty or non-numeric text gives 0, what stands before -2 in its
// case is skipped, d marks an exponent like e (1d3 is 1000), a bare trailing e is dropped, and an
// exponent too large gives HUGE_VAL.
TEST(ByteText, TextToNumberReadsTheLeadingNumber) {
    struct Case {
        ByteText text;
        double expected;
    };
    for (const Case& c :
         {Case{raw("0"), 0}, Case{raw("12"), 12}, Case{ByteText(), 0}, Case{raw("abc"), 0},
          Case{raw("\xA3\xB1\xA3\xB2"), 12},  // full-width 12
          Case{gbk("3.5页"), 3.5}, Case{raw(" 4"), 4}, Case{raw("\xA1\xA1\t-2"), -2},
          Case{raw("+7.25e2x"), 725}, Case{raw("1d3"), 1000}, Case{raw("5e"), 5},
          Case{raw(".5"), 0.5}, Case{raw("-"), 0}, Case{raw("1e999"), HUGE_VAL}}) {
        EXPECT_EQ(textToNumber(c.text), c.expected) << testing::PrintToString(c.text.bytes());
    }
}

// Reading, adding one and writing back stays exact, so a counter kept as text goes 0, 1, 2, 3 with
// no fraction creeping in.
TEST(ByteText, CounterRoundTrips) {
    ByteText counter = raw("0");
    for (int i = 0; i < 3; ++i) {
        counter = numberToText(textToNumber(counter) + 1);
    }
    EXPECT_EQ(counter, raw("3"));
}

}  // namespace
}  // namespace juanzhi
