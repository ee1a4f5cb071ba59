// The same book saved in each encoding a book may be in comes out of every
// job as the same text, read back in its own encoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "books/insert.h"
#include "books/merge.h"
#include "books/rename.h"
#include "books/replace.h"
#include "books/split.h"
#include "encoding/code_page.h"
#include "platform/path.h"
#include "support/encoded.h"
#include "support/gbk.h"
#include "support/temp_folder.h"

namespace juanzhi {
namespace {

using test::gbk;
using test::readAll;
using test::TempFolder;

struct Book {
    const char* name;
    std::string text;     // UTF-8
    bool inBig5 = false;  // only characters Big5 holds
};

// Titles in each style, headings, CR LF and LF; long enough between
// headings to be pieces of their own.
const std::vector<Book> Books{
    {"AngleCrLf",
     "《雪中行》作者：某人\r\n第一章 初入江湖\r\n　　天色已晚，少年入山。山中有一老人，名叫白石，"
     "他在山中等人。\r\n第二章 山中\r\n　　少年见了老人，老人不语，只是看着天。\r\n"},
    {"BracketLf",
     "[雪中行]/某人\n第一章 初入江湖\n　　天色已晚，少年入山。山中有一老人，名叫白石。\n"
     "第二节 夜\n　　夜里下起了雪，少年与老人对坐，一夜无话。\n"},
    {"PlainNoFinalBreak",
     "雪中行\r\n　　序：少年入山的那一年，山中下了很大的雪，所有的路都不见了。\r\n第三章 "
     "雪\r\n　　雪下了三天三夜，少年一步也没有走。"},
    {"TraditionalForBig5",
     "《雪中行》作者：某人\r\n第一章 初入江湖\r\n　　天色已晚，少年入山。山中有一老人，名叫白石，"
     "他在山中等人。\r\n第二章 山中\r\n　　少年與老人對坐，老人不語，只是看天。\r\n",
     true},
    // Chapters of 59 bytes in GBK, a byte short of a piece of their own,
    // but longer in UTF-8 or UTF-16: the same pieces in every encoding.
    {"HeadingsAByteTooClose",
     "雪中行\r\n第一章\r\n天色已晚少年入山山中有一老人名叫白石他在山中等人a\r\n"
     "第二章\r\n天色已晚少年入山山中有一老人名叫白石他在山中等人a\r\n"
     "第三章\r\n天色已晚少年入山山中有一老人名叫白石他在山中等人a\r\n"
     "第四章\r\n天色已晚少年入山山中有一老人名叫白石他在山中等人a\r\n"},
};

const std::vector<Encoding> Encodings{
    {Charset::Utf8, false},   {Charset::Utf8, true},     {Charset::Utf16Le, true},
    {Charset::Utf16Be, true}, {Charset::Utf16Le, false}, {Charset::Utf16Be, false},
    {Charset::Gb18030, true}, {Charset::Big5, false},
};

// The bytes of a book in `encoding`; nothing when it cannot hold the text.
std::optional<std::string> saved(Encoding encoding, const std::string& utf8) {
    const auto text = decodeText(Charset::Utf8, utf8);
    const auto bytes = encodeText(encoding.charset, *text);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(byteOrderMark(encoding)) + *bytes;
}

// A file's text as UTF-8: its mark taken off, read in its encoding.
std::string readBack(Encoding encoding, const std::string& bytes) {
    const std::string_view mark = byteOrderMark(encoding);
    EXPECT_TRUE(std::string_view(bytes).starts_with(mark));
    return testing::asUtf8(encoding.charset, std::string_view(bytes).substr(mark.size()));
}

// The name after the last separator, as UTF-8.
std::string fileName(const ByteText& path) {
    return codePageToUtf8(fileNameOf(path)).value_or("(a name that is no text)");
}

// What every job makes of one book, as text.
struct Outcome {
    std::string renamed;
    std::vector<std::string> pieces;
    std::string replaced;
    std::int64_t occurrences = 0;
    std::string inserted;
    std::string merged;

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome runJobs(Encoding encoding, const std::string& bytes) {
    Outcome outcome;
    {
        const TempFolder folder;
        const auto renamed = renameBooks({folder.book("book.txt", bytes)});
        EXPECT_FALSE(renamed[0].problem);
        outcome.renamed = fileName(renamed[0].path);
    }
    {
        const TempFolder folder;
        const ByteText book = folder.book("book.txt", bytes);
        const SplitResult split =
            splitBook(book, gbk("卷"), Numbering::Suffix, *utf8ToCodePage(folder.path().string()));
        EXPECT_TRUE(split.failures.empty());
        std::string joined;
        for (std::int64_t n = 1; n <= split.pieceCount; ++n) {
            const std::string piece = readAll(split.piece(n));
            outcome.pieces.push_back(readBack(encoding, piece));
            joined += piece.substr(n == 1 ? 0 : byteOrderMark(encoding).size());
        }
        EXPECT_TRUE(joined == bytes) << "the pieces join back to the book";
    }
    {
        const TempFolder folder;
        const ByteText book = folder.book("book.txt", bytes);
        replaceInBooks({book}, gbk("少年"), gbk("青年"),
                       [&](const ByteText&, const BookOutcome& result) {
                           EXPECT_FALSE(result.problem);
                           EXPECT_EQ(result.encoding, encoding);
                           outcome.occurrences = result.occurrences;
                       });
        outcome.replaced = readBack(encoding, readAll(book));
    }
    {
        const TempFolder folder;
        const ByteText book = folder.book("book.txt", bytes);
        EXPECT_TRUE(insertIntoBooks({book}, {true, true}, gbk("本文出自山中")).empty());
        outcome.inserted = readBack(encoding, readAll(book));
    }
    {
        const TempFolder folder;
        const ByteText book = folder.book("book.txt", bytes);
        const ByteText last = folder.book("last.txt", test::gbkBytes("全文完"));
        const ByteText output = folder.codePagePath("合集.txt");
        const MergeResult merged = mergeBooks({book, last}, output);
        EXPECT_TRUE(merged.written);
        EXPECT_EQ(merged.encoding, encoding);
        outcome.merged = readBack(encoding, readAll(output));
    }
    return outcome;
}

class EveryEncoding : public ::testing::TestWithParam<Book> {};

TEST_P(EveryEncoding, GivesTheSameTextUnderEveryJobAsGbk) {
    const std::string& text = GetParam().text;
    const Encoding gbkEncoding;
    const Outcome expected = runJobs(gbkEncoding, *saved(gbkEncoding, text));
    ASSERT_GE(expected.pieces.size(), 2U);
    ASSERT_GE(expected.occurrences, 2);
    for (const Encoding encoding : Encodings) {
        SCOPED_TRACE(std::string(encodingName(encoding)));
        const auto bytes = saved(encoding, text);
        if (!bytes) {
            EXPECT_FALSE(GetParam().inBig5);
            continue;  // simplified characters Big5 has not
        }
        EXPECT_EQ(runJobs(encoding, *bytes), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Books, EveryEncoding, ::testing::ValuesIn(Books),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace juanzhi
