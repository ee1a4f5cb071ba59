#include "books/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "books/merge.h"
#include "books/replace.h"
#include "encoding/code_page.h"
#include "support/encoded.h"
#include "support/gbk.h"
#include "support/temp_folder.h"
#include "text/block_size.h"

namespace juanzhi {
namespace {

using test::gbk;
using test::readAll;
using test::TempFolder;
using testing::encoded;

const std::string Text = "《雪中行》\r\n第一章\r\n　　天色已晚，少年入山。\x1A";

// More than a read block of UTF-8, then GBK: the two books of a careless
// join. What is read to find the encoding says UTF-8; the rest is not.
std::string utf8ThenGbk() {
    std::string joined;
    while (joined.size() <= std::max<std::size_t>(BlockBytes, 16384)) {
        joined += encoded(Charset::Utf8, "少年");
    }
    return joined + encoded(Charset::Gbk, "少年");
}

TEST(ConvertBooks, RewritesEachBookWholeAndLeavesTheRestAlone) {
    const TempFolder folder;
    const ByteText gbkBook = folder.book("gbk.txt", encoded(Charset::Gbk, Text));
    const ByteText utf16 = folder.book("utf16.txt", encoded({Charset::Utf16Le, true}, Text));
    const ByteText already = folder.book("utf8.txt", encoded({Charset::Utf8, true}, Text));
    std::filesystem::permissions(folder.file("gbk.txt"), std::filesystem::perms(0640));
    const auto before = std::filesystem::last_write_time(folder.file("utf8.txt"));
    std::vector<bool> changed;

    const auto failures = convertBooks(
        {gbkBook, utf16, already}, {Charset::Utf8, true},
        [&](const ByteText&, const BookOutcome& outcome) { changed.push_back(outcome.changed); });

    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(changed, (std::vector<bool>{true, true, false}));
    for (const ByteText& book : {gbkBook, utf16, already}) {
        EXPECT_EQ(readAll(book), encoded({Charset::Utf8, true}, Text));
    }
#ifndef _WIN32  // Windows keeps only a read-only attribute
    EXPECT_EQ(std::filesystem::status(folder.file("gbk.txt")).permissions(),
              std::filesystem::perms(0640));
#endif
    EXPECT_EQ(std::filesystem::last_write_time(folder.file("utf8.txt")), before);
}

// GBK for its first KiBs, then one character only GB18030 has: the book is
// GB18030, converted as such and reported so.
TEST(ConvertBooks, AFourByteCharacterFarInMakesTheBookGb18030) {
    if (!codePageReachesAllOfUnicode()) {
        GTEST_SKIP() << "this system has no GB18030 table (Wine has none), only GBK";
    }
    const TempFolder folder;
    std::string text;
    while (text.size() < 64 * 1024) {
        text += "　　天色已晚，少年入山。\r\n";
    }
    text += "\U00020000\r\n";
    const ByteText book = folder.book("late.txt", encoded(Charset::Gb18030, text));
    std::vector<std::optional<Encoding>> found;

    const auto failures = convertBooks(
        {book}, {Charset::Utf8, false},
        [&](const ByteText&, const BookOutcome& outcome) { found.push_back(outcome.encoding); });

    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(found, (std::vector<std::optional<Encoding>>{Encoding{Charset::Gb18030, false}}));
    EXPECT_EQ(readAll(book), encoded(Charset::Utf8, text));
}

TEST(ConvertBooks, ABookTheEncodingCannotHoldStaysAsItWas) {
    const TempFolder folder;
    const std::string simplified = encoded(Charset::Utf8, "简体字的书");
    const ByteText book = folder.book("book.txt", simplified);
    const std::string mixed = utf8ThenGbk();
    const ByteText broken = folder.book("broken.txt", mixed);

    EXPECT_EQ(convertBooks({book}, {Charset::Big5, false}),
              (std::vector<Failure>{{book, Problem::NotConvertible}}));
    EXPECT_EQ(readAll(book), simplified);
    EXPECT_EQ(convertBooks({broken}, {Charset::Gbk, false}),
              (std::vector<Failure>{{broken, Problem::MixedEncoding}}));
    // Nor is it "UTF-8 already", as its start alone would say.
    EXPECT_EQ(convertBooks({broken}, {Charset::Utf8, false}),
              (std::vector<Failure>{{broken, Problem::MixedEncoding}}));
    EXPECT_TRUE(readAll(broken) == mixed);
    // GB18030 whose first four-byte character (‧) comes after what its
    // start is judged by: no GBK, whatever its start says.
    std::string late;
    while (late.size() <= std::max<std::size_t>(BlockBytes, 16384) * 2) {
        late += encoded(Charset::Gbk, "少年入山。");
    }
    late += "\x81\x36\xA6\x34";
    const ByteText gb18030 = folder.book("gb18030.txt", late);
    EXPECT_EQ(convertBooks({gb18030}, {Charset::Gbk, false}),
              (std::vector<Failure>{{gb18030, Problem::NotConvertible}}));
    EXPECT_TRUE(readAll(gb18030) == late);
    EXPECT_EQ(test::namesIn(folder.path()).size(), 3U);
}

TEST(ReplaceInEncodings, ABookWhoseBytesLeaveItsEncodingIsLeftAlone) {
    const TempFolder folder;
    // Searched as UTF-8, the GBK part would be searched wrongly.
    const std::string joined = utf8ThenGbk();
    const ByteText book = folder.book("joined.txt", joined);

    EXPECT_EQ(replaceInBooks({book}, gbk("少年"), gbk("青年")).failures,
              (std::vector<Failure>{{book, Problem::MixedEncoding}}));
    EXPECT_TRUE(readAll(book) == joined);
}

TEST(MergeEncodings, TheOutputTakesTheFirstBooksEncodingOrTheOneAskedFor) {
    const TempFolder folder;
    const ByteText utf8 = folder.book("a.txt", encoded({Charset::Utf8, true}, "第一本"));
    const ByteText gbkBook = folder.book("b.txt", encoded(Charset::Gbk, "第二本书"));
    const ByteText utf16 = folder.book("c.txt", encoded({Charset::Utf16Be, true}, "第三本"));
    const ByteText output = folder.codePagePath("合集.txt");

    MergeResult merged = mergeBooks({utf8, gbkBook, utf16}, output);
    ASSERT_TRUE(merged.written);
    EXPECT_EQ(readAll(output), encoded({Charset::Utf8, true}, "第一本\r\n第二本书\r\n第三本\r\n"));

    merged = mergeBooks({utf8, gbkBook}, output, {}, Encoding{Charset::Utf16Le, true});
    ASSERT_TRUE(merged.written);
    EXPECT_EQ(readAll(output), encoded({Charset::Utf16Le, true}, "第一本\r\n第二本书\r\n"));

    // Big5 has no form for a simplified character: nothing is written.
    const std::string older = readAll(output);
    const ByteText simplified = folder.book("d.txt", encoded(Charset::Gbk, "简体的书"));
    merged = mergeBooks({utf8, simplified}, output, {}, Encoding{Charset::Big5, false});
    EXPECT_FALSE(merged.written);
    EXPECT_EQ(merged.failures, (std::vector<Failure>{{simplified, Problem::NotConvertible}}));
    EXPECT_EQ(problemText(merged.failures[0].problem),
              "书中有 Big5 无法表示的字符，无法合并：合并后的文件用指定的编码 Big5。"
              "可指定 UTF-8 之类能表示全部文字的编码");
    EXPECT_EQ(readAll(output), older);

    // The first book's encoding, unasked: the reader learns whose it is, and
    // what helps.
    const ByteText big5 = folder.book("e.txt", encoded(Charset::Big5, "繁體的書"));
    merged = mergeBooks({big5, simplified}, output);
    EXPECT_FALSE(merged.written);
    ASSERT_EQ(merged.failures, (std::vector<Failure>{{simplified, Problem::NotConvertible}}));
    EXPECT_EQ(problemText(merged.failures[0].problem),
              "书中有 Big5 无法表示的字符，无法合并：合并后的文件用第一本书的编码 Big5。"
              "可把 UTF-8 等能表示这些字的书移到最前，或先把第一本书转换为 UTF-8 再合并");
    // And what it says helps.
    ASSERT_TRUE(convertBooks({big5}, {Charset::Utf8, false}).empty());
    merged = mergeBooks({big5, simplified}, output);
    EXPECT_TRUE(merged.written);
    EXPECT_TRUE(merged.failures.empty());
}

}  // namespace
}  // namespace juanzhi
