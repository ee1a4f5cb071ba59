#include "books/typed_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "books/book_encoding.h"
#include "encoding/encoding.h"
#include "support/gbk.h"

namespace juanzhi {
namespace {

TEST(BookLines, EveryTypedLineEndsInCrLfAsInBooks) {
    const struct {
        const char* typed;
        const char* inBooks;
    } cases[] = {
        {"第一章", "第一章"},
        {"第一章\n正文", "第一章\r\n正文"},
        {"第一章\r\n正文", "第一章\r\n正文"},  // not doubled
        {"甲\r\n\n乙\n", "甲\r\n\r\n乙\r\n"},  // mixed, and at the end
        {"甲\r乙", "甲\r乙"},                  // a lone CR is no line end
        {"章\n节", "章\r\n节"},                // a line end after a pair's trail byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bookLines(test::gbk(c.typed)), test::gbk(c.inBooks)) << c.typed;
        // Typed in the window, the same.
        TypedText typed = TypedText::lines(*decodeText(Charset::Utf8, c.typed));
        EXPECT_EQ(typed.in(Charset::Utf8), std::string(c.inBooks)) << c.typed;
    }
}

// Typed in the window, a text stays Unicode until it meets a book: a
// character the code page lacks reaches a book that can hold it, and one
// that cannot hold it says so.
TEST(TypedText, ReachesEachBookInItsOwnCharset) {
    const std::string typed = "한국어 ☃ 𠀀 雪";
    TypedText text = TypedText::lines(*decodeText(Charset::Utf8, typed));
    EXPECT_TRUE(text.savable());
    EXPECT_EQ(text.in(Charset::Utf8), typed);
    EXPECT_EQ(text.in(Charset::Utf16Le),
              encodeText(Charset::Utf16Le, *decodeText(Charset::Utf8, typed)));
    EXPECT_EQ(text.in(Charset::Gbk), std::nullopt);  // no hangul in GBK
    EXPECT_EQ(TypedText::lines(u"雪夜").in(Charset::Gbk), test::gbkBytes("雪夜"));
    // From the code page its bytes go into a GBK book as they are.
    EXPECT_EQ(TypedText(test::gbk("雪夜")).in(Charset::Gbk), test::gbkBytes("雪夜"));
    EXPECT_EQ(TypedText(test::gbk("雪夜")).in(Charset::Utf8), std::string("雪夜"));
}

TEST(TypedText, ANulOrALoneSurrogateGoesIntoNoBook) {
    for (const std::u16string& typed :
         {std::u16string(u"甲\0乙", 3), std::u16string(1, u'\xD800')}) {
        TypedText text = TypedText::lines(typed);
        EXPECT_FALSE(text.savable());
        for (const Charset charset : {Charset::Gbk, Charset::Utf8, Charset::Utf16Le}) {
            EXPECT_EQ(text.in(charset), std::nullopt);
        }
    }
}

}  // namespace
}  // namespace juanzhi
