/*
 * Checks insertIntoBooks against whole-file byte results and against the failures it reports. Each
 * test writes books into a fresh TempFolder, calls insertIntoBooks with GBK content made by gbk(),
 * and compares the returned failures and the bytes read back. The table-driven cases cover where
 * the line goes and the line breaks around it. The remaining tests check that unopenable,
 * non-text, UTF-32 or size-limited books are reported and left byte for byte as they were, while
 * the other books in the same call are still changed.
 */
#include "books/insert.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"
#include "support/gbk.h"
#include "support/temp_folder.h"

namespace juanzhi {
namespace {

using test::gbk;
using test::gbkBytes;
using test::readAll;
using test::TempFolder;

// One table row: the book's bytes before the call, where to insert, the content as UTF-8 (sent as
// GBK through gbk()), and the exact bytes expected afterwards.
struct InsertCase {
    const char* name;
    std::string book;
    InsertPlaces places;
    const char* content;  // UTF-8
    std::string after;

    friend void PrintTo(const InsertCase& c, std::ostream* out) { *out << c.name; }
};

class InsertRules : public testing::TestWithParam<InsertCase> {};

// An empty failure list means the only book took the content; the byte comparison then checks
// where it went and which breaks were added.
TEST_P(InsertRules, InsertsTheContentAsALine) {
    const InsertCase& c = GetParam();
    const TempFolder folder;
    const ByteText book = folder.book("book.txt", c.book);

    EXPECT_TRUE(insertIntoBooks({book}, c.places, gbk(c.content)).empty());
    EXPECT_EQ(readAll(book), c.after);
}

// The first flag asks for the content as the second line, the second flag at the end of the file,
// as the SecondLine and EndOfFile cases show.
constexpr InsertPlaces Both{true, true};
constexpr InsertPlaces SecondLine{true, false};
constexpr InsertPlaces EndOfFile{false, true};
constexpr InsertPlaces Neither{false, false};

// A book without a final break gets only the missing CR LF before the end content, while one that
// ends in a break also gets a blank line. So "标题\r\n正文\r\n" becomes "...正文\r\n\r\n本书来自网络\r\n". A
// one-line book takes its second line where its text ends, so "标题" becomes "标题完\r\n". Empty
// content still adds the empty lines.
INSTANTIATE_TEST_SUITE_P(
    Insert, InsertRules,
    testing::Values(InsertCase{"BothPlaces", gbkBytes("标题\r\n正文\r\n"), Both, "本书来自网络",
                               gbkBytes("标题\r\n本书来自网络\r\n正文\r\n\r\n本书来自网络\r\n")},
                    InsertCase{"SecondLine", gbkBytes("标题\r\n正文\r\n"), SecondLine,
                               "本书来自网络", gbkBytes("标题\r\n本书来自网络\r\n正文\r\n")},
                    InsertCase{"EndOfFile", gbkBytes("标题\r\n正文\r\n"), EndOfFile, "本书来自网络",
                               gbkBytes("标题\r\n正文\r\n\r\n本书来自网络\r\n")},
                    InsertCase{"Neither", gbkBytes("标题\r\n正文\r\n"), Neither, "本书来自网络",
                               gbkBytes("标题\r\n正文\r\n")},
                    InsertCase{"NoFinalLineBreak", gbkBytes("标题\r\n正文"), EndOfFile, "完",
                               gbkBytes("标题\r\n正文\r\n完\r\n")},
                    InsertCase{"OneLineWithoutABreak", gbkBytes("标题"), SecondLine, "完",
                               gbkBytes("标题完\r\n")},
                    InsertCase{"OneLineBothPlaces", gbkBytes("标题"), Both, "完",
                               gbkBytes("标题完\r\n\r\n完\r\n")},
                    InsertCase{"EmptyContent", gbkBytes("标题\r\n正文"), Both, "",
                               gbkBytes("标题\r\n\r\n正文\r\n\r\n")},
                    InsertCase{"SeveralLines", gbkBytes("标题\r\n正文"), SecondLine, "甲\r\n乙",
                               gbkBytes("标题\r\n甲\r\n乙\r\n正文")},
                    InsertCase{"EmptyBook", "", Both, "完", gbkBytes("完\r\n\r\n完\r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32  // a named pipe
TEST(InsertIntoBooks, BooksThatCannotBeOpenedAreReportedAndTheOthersDone) {
    const TempFolder folder;
    const ByteText gone = folder.codePagePath("gone.txt");
    const ByteText book = folder.book("book.txt", "a");
    // An empty name gives the folder's own path, which must be reported as IsFolder.
    const ByteText folderAsBook = folder.codePagePath("");
    // A pipe would wait for a writer that never comes.
    ASSERT_EQ(::mkfifo(folder.file("pipe.txt").c_str(), 0600), 0);
    const ByteText pipe = folder.codePagePath("pipe.txt");

    const std::vector<Failure> failures =
        insertIntoBooks({gone, book, folderAsBook, pipe}, EndOfFile, gbk("完"));

    // Failures come back in the order the books were given, and the readable book between them is
    // still changed.
    EXPECT_EQ(failures, (std::vector<Failure>{{gone, Problem::NotFound},
                                              {folderAsBook, Problem::IsFolder},
                                              {pipe, Problem::NotAFile}}));
    EXPECT_EQ(readAll(book), gbkBytes("a\r\n完\r\n"));
}
#endif

TEST(InsertIntoBooks, BooksThatAreNoPlainTextAreLeftAloneAndReported) {
    const TempFolder folder;
    const std::vector<std::string> notText{
        std::string("title\r\nbody\0more", 16),
        std::string("\x7F"
                    "ELF\0\0\0\0",
                    8),
        std::string("text\x1A"
                    "after the mark",
                    19),
    };
    std::vector<ByteText> paths;
    std::vector<Failure> expected;
    for (std::size_t i = 0; i < notText.size(); ++i) {
        paths.push_back(folder.book(std::to_string(i) + ".txt", notText[i]));
        expected.push_back({paths.back(), Problem::NotPlainText});
    }
    // UTF-32 is text, in no encoding a book is in.
    const std::string utf32("\xFF\xFE\0\0\x07\x96\0\0\r\0\0\0\n\0\0\0", 16);
    const ByteText utf32Book = folder.book("utf32.txt", utf32);
    paths.push_back(utf32Book);
    expected.push_back({utf32Book, Problem::UnknownEncoding});
    // A run of end-of-text marks at the end is no hindrance, and stays at
    // the end: a line after it would make the book no plain text.
    const ByteText marked = folder.book("marked.txt", "title\x1A\x1A");
    paths.push_back(marked);

    // The marked book is missing from the expected list: trailing end-of-text marks do not stop
    // the insertion.
    EXPECT_EQ(insertIntoBooks(paths, Both, gbk("完")), expected);

    for (std::size_t i = 0; i < notText.size(); ++i) {
        EXPECT_TRUE(readAll(paths[i]) == notText[i]) << i;
    }
    EXPECT_TRUE(readAll(utf32Book) == utf32);
    // The inserted lines go before the run of marks, which stays at the very end.
    EXPECT_EQ(readAll(marked), gbkBytes("title完\r\n\r\n完\r\n\x1A\x1A"));
    // Only the books plus utf32.txt and marked.txt remain, so no working file is left behind by a
    // refused or finished book.
    EXPECT_EQ(test::namesIn(folder.path()).size(), notText.size() + 2);
    // A second end-of-file insertion also lands before the marks, so a book that has been changed
    // can be changed again.
    EXPECT_EQ(insertIntoBooks({marked}, {false, true}, gbk("又")), std::vector<Failure>{});
    EXPECT_EQ(readAll(marked), gbkBytes("title完\r\n\r\n完\r\n\r\n又\r\n\x1A\x1A"));
}

#ifndef _WIN32  // a file-size limit in a forked child
// The limit allows only two bytes beyond the book, but the second-line insertion needs four more
// ("完" plus CR LF). The child exits 0 only when TooLarge alone is reported, and the parent then
// checks that the book is unchanged.
TEST(InsertIntoBooks, AFileSizeLimitIsReportedAndLeavesTheBookWhole) {
    const TempFolder folder;
    const std::string original = gbkBytes("标题\r\n") + std::string(3000, 'a');
    const ByteText book = folder.book("book.txt", original);
    const int exitCode = test::withFileSizeLimit(original.size() + 2, [&] {
        const auto failures = insertIntoBooks({book}, SecondLine, gbk("完"));
        return failures == std::vector<Failure>{{book, Problem::TooLarge}} ? 0 : 1;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(readAll(book), original);
}
#endif

}  // namespace
}  // namespace juanzhi
