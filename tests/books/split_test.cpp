/*
 * Tests the chapter splitter: the heading rule on single lines, the pruning of cut points, then
 * whole books split on disk into numbered pieces. The rule and the pruning are checked against
 * listed cases and against plain character-by-character walks over random input. The SplitBook
 * fixture writes each book into a temporary folder, splits it into that folder's out subfolder
 * with the title and numbering shown, and reads every piece back. Books are GBK bytes built with
 * gbkBytes, so multi-byte characters and lone lead bytes can be placed exactly.
 */
#include "books/split.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "encoding/code_page.h"
#include "platform/path.h"
#include "support/gbk.h"
#include "support/temp_folder.h"
#include "text/character_rule.h"

namespace juanzhi {
namespace {

using test::gbk;
using test::gbkBytes;
using test::raw;
using test::readAll;
using test::TempFolder;

// ---- The heading rule ------------------------------------------------------

struct LineCase {
    const char* name;
    std::string line;
    bool heading;

    // Prints only the case name, so a failure names the case rather than dumping its bytes.
    friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }
};

class HeadingRule : public testing::TestWithParam<LineCase> {};

TEST_P(HeadingRule, FindsChapterHeadings) {
    EXPECT_EQ(isChapterHeading(GetParam().line), GetParam().heading);
}

// Worked distance for the two "Apart" cases: 第 starts at byte 0, then eight two-byte characters
// end at byte 18. With one digit, 章 starts at 19, which is in range; with two digits it starts at
// 20, which is out of range.
INSTANTIATE_TEST_SUITE_P(
    Split, HeadingRule,
    testing::Values(LineCase{"Chapter", gbkBytes("第一章 出发\r"), true},
                    LineCase{"Section", gbkBytes("第十二节"), true},
                    LineCase{"Digits", gbkBytes("第1章"), true},
                    LineCase{"MarkersTouch", gbkBytes("第章"), true},
                    LineCase{"InsideALine", gbkBytes("　　正文第三章"), true},
                    LineCase{"SeventeenBytesBetween", gbkBytes("第一千二百三十四章"), true},
                    LineCase{"NineteenBytesApart", gbkBytes("第一二三四五六七八9章"), true},
                    LineCase{"TwentyBytesApart", gbkBytes("第一二三四五六七八90章"), false},
                    LineCase{"TooFarApart", gbkBytes("第一百二十三万四千五百六十七章"), false},
                    LineCase{"SectionNearAfterFarChapter",
                             gbkBytes("第一百二十三万四千五百六十七章第二节"), false},
                    LineCase{"BothMarkers", gbkBytes("第三章第一节"), true},
                    LineCase{"NoChapterStart", gbkBytes("章节"), false},
                    LineCase{"FirstChapterEndBeforeStart", gbkBytes("章：第一章"), false},
                    LineCase{"ChapterEndBeforeButSectionAfter", gbkBytes("章：第一节"), true},
                    // C1 B5 | DA A1 | D5 C2: the bytes B5 DA of 第 span two characters.
                    LineCase{"MarkersOnlyWhereACharacterStarts",
                             raw("\xC1\xB5\xDA\xA1\xD5\xC2").bytes().data(), false},
                    LineCase{"AfterAStopByte", std::string("\x1A") + gbkBytes("第一章"), false},
                    LineCase{"AfterANul", std::string("\0", 1) + gbkBytes("第一章"), false},
                    LineCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The heading rule read plainly: walk the line by characters up to its first
// stop byte, noting where 第, 章 and 节 first start.
bool headingByWalking(std::string_view line) {
    std::size_t at = 0;
    long start = -1, chapterEnd = -1, sectionEnd = -1;
    // The walk ends at the first NUL or 0x1A byte, so markers after a stop byte are never seen.
    // That is why AfterAStopByte and AfterANul are not headings.
    while (at < line.size() && line[at] != '\0' && line[at] != '\x1A') {
        const std::size_t length = characterLengthAt(line, at);
        // A two-byte character whose second byte is NUL also ends the walk, as if the NUL stood
        // alone.
        if (length == 2 && line[at + 1] == '\0') {
            break;
        }
        const std::string_view character = line.substr(at, length);
        const auto position = static_cast<long>(at);
        // Only the first occurrence of each marker is kept. A far-away first end marker is not
        // replaced by a nearer later one, as in SectionNearAfterFarChapter.
        if (character == "\xB5\xDA" && start < 0) {
            start = position;
        } else if (character == "\xD5\xC2" && chapterEnd < 0) {
            chapterEnd = position;
        } else if (character == "\xBD\xDA" && sectionEnd < 0) {
            sectionEnd = position;
        }
        at += length;
    }
    // An end marker counts only if it starts after the opening marker and at most 19 bytes past
    // it. For example, start 0 and chapterEnd 19 gives true, while start 0 and chapterEnd 20 gives
    // false.
    const auto near = [start](long end) { return start >= 0 && end > start && end - start <= 19; };
    return near(chapterEnd) || near(sectionEnd);
}

// Lines of 0 to 15 random parts with a fixed seed, 20000 times, so any disagreement can be
// reproduced.
TEST(HeadingRuleOnRandomLines, AgreesWithAPlainWalk) {
    // Markers, their bytes alone (so they straddle characters), other pairs,
    // ASCII and stop bytes.
    const std::string parts[] = {
        "\xB5\xDA", "\xD5\xC2", "\xBD\xDA",           "\xB5", "\xDA",    "\xC1",
        "a",        "\r",       std::string("\0", 1), "\x1A", "\xB0\xA1"};
    std::mt19937 random(11);
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        for (std::size_t count = random() % 16; count > 0; --count) {
            line += parts[random() % std::size(parts)];
        }
        ASSERT_EQ(isChapterHeading(line), headingByWalking(line)) << testing::PrintToString(line);
    }
}

struct PruneCase {
    const char* name;
    std::vector<std::int64_t> boundaries;
    std::vector<std::int64_t> kept;

    friend void PrintTo(const PruneCase& c, std::ostream* out) { *out << c.name; }
};

class Pruning : public testing::TestWithParam<PruneCase> {};

// Boundaries are byte offsets. Worked case MeasuredFromTheLastKept: 0 is kept; 60 is 60 past it
// and kept; 100 is only 40 past 60 and dropped; 130 is 70 past 60 and kept. The last value, the
// end, is kept even when close, as TheEndAlwaysStays shows.
TEST_P(Pruning, KeepsBoundariesAtLeast60BytesApart) {
    EXPECT_EQ(pruneBoundaries(GetParam().boundaries), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Split, Pruning,
    testing::Values(PruneCase{"HeadingAtTheStart", {0, 0, 100, 200}, {0, 100, 200}},
                    PruneCase{"TitleLineBeforeTheFirstHeading", {0, 30, 500}, {0, 500}},
                    PruneCase{"MeasuredFromTheLastKept", {0, 60, 100, 130, 400}, {0, 60, 130, 400}},
                    PruneCase{"DoubleEntryOfOneLine", {0, 80, 80, 300}, {0, 80, 300}},
                    PruneCase{"TheEndAlwaysStays", {0, 100, 110}, {0, 100, 110}},
                    PruneCase{"EmptyBook", {0, 0}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Splitting books -------------------------------------------------------

class SplitBook : public testing::Test {
  protected:
    // Writes the bytes under name in the temporary folder and returns that file's path in the code
    // page form that splitBook takes.
    ByteText book(std::string_view bytes, std::string_view name = "book.txt") {
        folder.write(name, bytes);
        return folder.codePagePath(name);
    }
    ByteText out() { return folder.codePagePath("out"); }
    // Over any earlier split's pieces, as after the reader agreed.
    SplitResult split(const ByteText& path, Numbering numbering = Numbering::Suffix) {
        return splitBook(path, gbk("书名"), numbering, out(), std::nullopt, {},
                         ExistingPieces::Replace);
    }
    static std::string contents(const ByteText& path) {
        // Paths are held in the code page; they are converted to UTF-8 to open them through
        // std::filesystem.
        return readAll(std::filesystem::u8path(*codePageToUtf8(path)));
    }
    // Reads pieces 1 through pieceCount in order, so an empty result gives an empty list.
    static std::vector<std::string> pieces(const SplitResult& result) {
        std::vector<std::string> bytes;
        for (std::int64_t number = 1; number <= result.pieceCount; ++number) {
            bytes.push_back(contents(result.piece(number)));
        }
        return bytes;
    }

    // The out folder must exist before each split; several tests check it is still empty
    // afterwards.
    void SetUp() override { std::filesystem::create_directory(folder.file("out")); }

    TempFolder folder;
};

// Chapter text of `bytes` bytes, never a heading.
std::string prose(std::size_t bytes) {
    return std::string(bytes, 'x');
}

TEST_F(SplitBook, CutsAtHeadingsAndJoinsCloseOnesToThePieceBefore) {
    // Worked pruning: the title is 30 bytes, so the heading at 30 is under 60 bytes from 0 and is
    // dropped, which joins title and one. The sections block starts at 145 (30 + 115) and is kept.
    // 第二节 and 第三节 are 8 and 16 bytes later and are dropped. two starts at 231, 86 past 145, and
    // three starts at 346; both are kept.
    const std::string title = gbkBytes("《书名》作者：某人") + prose(10) + "\r\n";  // 30 bytes
    ASSERT_EQ(title.size(), 30u);
    const std::string one = gbkBytes("第一章 出发\r\n") + prose(100) + "\r\n";
    // Headings on short lines: only the first starts a piece.
    const std::string sections = gbkBytes("第一节\r\n第二节\r\n第三节\r\n") + prose(60) + "\r\n";
    const std::string two = gbkBytes("第二章 归来\r\n") + prose(100) + "\r\n";
    const std::string three = gbkBytes("第三章第一节\r\n") + prose(50);
    const auto result = split(book(title + one + sections + two + three));

    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(pieces(result), (std::vector<std::string>{title + one, sections, two, three}));
}

TEST_F(SplitBook, ABookStartingWithAHeadingStartsItsFirstPiece) {
    const std::string one = gbkBytes("第一章\r\n") + prose(80) + "\r\n";
    const std::string two = gbkBytes("第二章\r\n") + prose(80);
    EXPECT_EQ(pieces(split(book(one + two))), (std::vector<std::string>{one, two}));
}

TEST_F(SplitBook, NamesPiecesByTheChosenNumbering) {
    std::string text;
    for (int chapter = 1; chapter <= 11; ++chapter) {
        text += gbkBytes("第") + std::to_string(chapter) + gbkBytes("章\r\n") + prose(80) + "\r\n";
    }
    const ByteText path = book(text);
    const auto suffixed = split(path, Numbering::Suffix);
    const auto prefixed = split(path, Numbering::Prefix);

    ASSERT_EQ(suffixed.pieceCount, 11);
    EXPECT_EQ(suffixed.piece(1), folder.codePagePath("out/书名_1.txt"));
    EXPECT_EQ(suffixed.piece(11), folder.codePagePath("out/书名_11.txt"));
    ASSERT_EQ(prefixed.pieceCount, 11);
    EXPECT_EQ(prefixed.piece(1), folder.codePagePath("out/1_书名.txt"));
    EXPECT_EQ(prefixed.piece(11), folder.codePagePath("out/11_书名.txt"));

    // The slash in the title does not make a subfolder; the expected path shows it replaced inside
    // the piece name.
    const auto mended = splitBook(path, raw("a/b"), Numbering::Suffix, out());
    EXPECT_EQ(mended.piece(1), folder.codePagePath("out/a／b_1.txt"));
}

TEST_F(SplitBook, BooksWithoutHeadingsOrEmptyGiveOnePiece) {
    EXPECT_EQ(pieces(split(book(prose(500)))), std::vector<std::string>{prose(500)});
    // An empty book still gives one piece, which is empty, as the EmptyBook pruning case {0, 0}
    // implies.
    EXPECT_EQ(pieces(split(book(""))), std::vector<std::string>{""});
}

// Only end-of-text marks may follow a book's text, and only bytes of its
// encoding make it up: split refuses other books as every job does.
TEST_F(SplitBook, BooksWithStopsOrBytesOutsideTheirEncodingAreRefused) {
    const std::string heading = gbkBytes("第一章\r\n");
    const std::string said = gbkBytes("　　他说：“走吧。”\r\n");
    const struct {
        std::string text;
        Problem problem;
    } cases[] = {
        {heading + said + std::string("\0\x1A", 2) + said, Problem::NotPlainText},
        {heading + said + "\x81\n" + said, Problem::MixedEncoding},
        {heading + said + "\x80" + said, Problem::MixedEncoding},
    };
    // Each refused book leaves pieceCount 0, a single failure naming the book, and nothing in out.
    for (const auto& [text, problem] : cases) {
        const ByteText path = book(text);
        const auto result = split(path);
        EXPECT_EQ(result.pieceCount, 0);
        EXPECT_EQ(result.failures, (std::vector<Failure>{{path, problem}}));
        EXPECT_TRUE(std::filesystem::is_empty(folder.file("out")));
    }
    // End-of-text marks after the text are kept in the last piece.
    const std::string one = heading + prose(80) + "\r\n";
    // Trailing 0x1A bytes after the last text are not a refusal; they stay at the end of the final
    // piece.
    const std::string two = gbkBytes("第二章\r\n") + prose(80) + "\x1A\x1A";
    EXPECT_EQ(pieces(split(book(one + two))), (std::vector<std::string>{one, two}));
}

TEST_F(SplitBook, AnOlderLongerPieceIsEmptiedFirst) {
    // The leftover piece is longer than the new one; reading it back as exactly "short" shows it
    // was truncated, not overwritten in place.
    folder.write("out/书名_1.txt", prose(5000));
    EXPECT_EQ(pieces(split(book("short"))), std::vector<std::string>{"short"});
    EXPECT_EQ(readAll(folder.file("out/书名_1.txt")), "short");
}

TEST_F(SplitBook, AMissingBookMakesNoPiece) {
    const ByteText missing = folder.codePagePath("missing.txt");
    const auto result = split(missing);
    EXPECT_EQ(result.pieceCount, 0);
    EXPECT_EQ(result.failures, (std::vector<Failure>{{missing, Problem::NotFound}}));
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("out")));
}

TEST_F(SplitBook, APieceThatWouldBeTheBookStopsTheSplitBeforeAnyWrite) {
    const std::string text =
        gbkBytes("第一章\r\n") + prose(80) + gbkBytes("\r\n第二章\r\n") + prose(80);
    // The book itself lies where piece 2 would be written, so writing pieces would destroy it.
    // Piece 1 not existing shows the check runs before any write.
    const ByteText path = book(text, "out/书名_2.txt");
    const auto result = split(path);
    EXPECT_EQ(result.pieceCount, 0);
    EXPECT_EQ(result.failures, (std::vector<Failure>{{path, Problem::PieceWouldBeBook}}));
    EXPECT_EQ(contents(path), text);
    EXPECT_FALSE(std::filesystem::exists(folder.file("out/书名_1.txt")));
}

// A piece whose name a folder bears could never be put in place: the split
// says so before it writes any piece, as its list and preview do.
TEST_F(SplitBook, APieceNameAFolderBearsStopsTheSplitBeforeAnyPiece) {
    // A folder takes piece 2's name. The plan and the split report the same failure, and out still
    // holds only that folder.
    std::filesystem::create_directory(folder.file("out/书名_2.txt"));
    const std::string one = gbkBytes("第一章\r\n") + prose(80) + "\r\n";
    const std::string two = gbkBytes("第二章\r\n") + prose(80) + "\r\n";
    const std::string three = gbkBytes("第三章\r\n") + prose(80);
    const ByteText path = book(one + two + three);
    const SplitPlan plan = planBookSplit(path, gbk("书名"), Numbering::Suffix,
                                         folder.codePagePath("out"), std::nullopt, {});
    const auto result = split(path);
    EXPECT_EQ(result.pieceCount, 0);
    const std::vector<Failure> refused{{folder.codePagePath("out/书名_2.txt"), Problem::IsFolder}};
    EXPECT_EQ(result.failures, refused);
    EXPECT_EQ(plan.failure, refused.front());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("out")), {}), 1);
}

// The pieces of `text` by a plain reading of the rule: whole lines, walked
// by characters, in memory.
std::vector<std::string> expectedPieces(const std::string& text) {
    std::vector<std::int64_t> boundaries{0};
    std::size_t lineStart = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = characterLengthAt(text, at);
        const bool lineEnds = length == 1 && text[at] == '\n';
        at += length;
        if (lineEnds || at == text.size()) {
            const std::size_t end = lineEnds ? at - 1 : at;
            if (isChapterHeading(std::string_view(text).substr(lineStart, end - lineStart))) {
                boundaries.push_back(static_cast<std::int64_t>(lineStart));
            }
            lineStart = at;
        }
    }
    boundaries.push_back(static_cast<std::int64_t>(text.size()));
    boundaries = pruneBoundaries(boundaries);
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        pieces.push_back(text.substr(static_cast<std::size_t>(boundaries[i]),
                                     static_cast<std::size_t>(boundaries[i + 1] - boundaries[i])));
    }
    return pieces;
}

// A book of random lines: headings now and then, prose with high bytes, stop
// bytes, lone lead bytes before line breaks; large enough to span several
// read blocks.
std::string generatedBook(std::mt19937& random, std::size_t size) {
    const std::string parts[] = {
        gbkBytes("第七章 风起\r\n"),
        gbkBytes("第八节\n"),
        gbkBytes("第"),
        gbkBytes("章"),
        gbkBytes("章节\r\n"),
        gbkBytes("　　他说：“走吧。”\r\n"),
        prose(37),
        "\r\n",
    };
    // Rare headings keep the pieces few but many still fall close together.
    std::discrete_distribution<std::size_t> pick({1, 1, 4, 4, 20, 200, 200, 200});
    std::string text;
    while (text.size() < size) {
        text += parts[pick(random)];
    }
    return text;
}

// A split again over pieces already there: refused, each named, unless
// the reader agreed; the pieces of the earlier split it does not replace
// are named after it.
TEST_F(SplitBook, PiecesAlreadyThereAreReplacedOnlyWhenAskedAndOlderOnesAreNamed) {
    const auto chapters = [](int count) {
        std::string text;
        for (int n = 1; n <= count; ++n) {
            text += gbkBytes("第" + std::to_string(n) + "章 出发\r\n") + prose(100) + "\r\n";
        }
        return text;
    };
    const ByteText path = book(chapters(4));
    // The first split leaves pieces 1 to 4. The book is then cut to two chapters, and two stray
    // files are added.
    ASSERT_EQ(split(path).pieceCount, 4);
    folder.write("out/书名_9.txt", "not a piece of this split");
    folder.write("out/书名_x.txt", "no number");
    folder.write("book.txt", chapters(2));

    // Called without the Replace argument, so existing pieces refuse the split. The second failure
    // names piece 2, and piece 1 keeps the first split's text.
    const SplitResult refused = splitBook(path, gbk("书名"), Numbering::Suffix, out());
    EXPECT_EQ(refused.pieceCount, 0);
    ASSERT_EQ(refused.failures.size(), 2u);
    EXPECT_EQ(refused.failures[1], (Failure{refused.piece(2), Problem::PieceExists}));
    EXPECT_EQ(contents(refused.piece(1)), gbkBytes("第1章 出发\r\n") + prose(100) + "\r\n");

    const SplitResult replaced = split(path);
    EXPECT_EQ(replaced.pieceCount, 2);
    // Pieces 3 and 4 and the numbered stray file are reported as earlier pieces. 书名_x.txt is not
    // reported because its name has no number.
    EXPECT_EQ(replaced.earlierPieces, (std::vector<ByteText>{replaced.piece(3), replaced.piece(4),
                                                             joinPath(out(), gbk("书名_9.txt"))}));
}

TEST_F(SplitBook, PiecesJoinBackIntoTheBook) {
    std::mt19937 random(20261211);
    // Sizes 0, 1000 and 1572864 bytes; the last is one and a half times the block size used by the
    // next test.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1000}, std::size_t{3} << 19}) {
        SCOPED_TRACE(size);
        const std::string text = generatedBook(random, size);
        const auto result = split(book(text));
        const auto written = pieces(result);
        EXPECT_TRUE(result.failures.empty());
        EXPECT_EQ(written, expectedPieces(text));
        // For the largest book this demands at least 157 pieces.
        EXPECT_GE(written.size(), size / 10000);  // the book has headings to cut at
        std::string joined;
        for (const std::string& piece : written) {
            joined += piece;
        }
        EXPECT_TRUE(joined == text);
    }
}

// A character straddling the end of a read block must be read as one: the
// line break right after 啊, or the 第 of the heading, may be the first byte
// of the next block.
TEST_F(SplitBook, CharactersAcrossReadBlocksAreReadWhole) {
    const std::size_t block = std::size_t{1} << 20;
    // 啊 fills bytes before and before+1, the line break is at before+2, and 第 is at before+3.
    // Across the five values, the character, the break and the heading each land on the first byte
    // of the second block at least once.
    for (std::size_t before = block - 5; before < block; ++before) {
        SCOPED_TRACE(before);
        const std::string first = prose(before) + gbkBytes("啊") + "\n";
        const std::string second = gbkBytes("第一章\r\n") + prose(100);
        EXPECT_EQ(pieces(split(book(first + second))), (std::vector<std::string>{first, second}));
    }
}

}  // namespace
}  // namespace juanzhi
