// A damaged book gets one reason, whichever job meets it, and stays as it
// was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "books/book_encoding.h"
#include "books/convert.h"
#include "books/insert.h"
#include "books/merge.h"
#include "books/rename.h"
#include "books/replace.h"
#include "books/split.h"
#include "encoding/foreign_texts.h"
#include "support/encoded.h"
#include "support/gbk.h"
#include "support/temp_folder.h"
#include "text/block_size.h"

namespace juanzhi {
namespace {

using test::readAll;
using test::TempFolder;
using testing::encoded;

// More UTF-8 than is read to find a book's encoding.
std::string longUtf8() {
    std::string text;
    while (text.size() <= std::max<std::size_t>(BlockBytes, 16384) + 100) {
        text += encoded(Charset::Utf8, "少年入山，天色已晚。\r\n");
    }
    return text;
}

std::string longGbk() {
    std::string text;
    while (text.size() <= std::max<std::size_t>(BlockBytes, 16384) * 2) {
        text += encoded(Charset::Gbk, "少年入山，天色已晚。\r\n");
    }
    return text;
}

struct Damage {
    const char* name;
    std::string bytes;
    Problem problem;
};

std::vector<Damage> damagedBooks() {
    const std::string gbk = encoded(Charset::Gbk, "《雪中行》\r\n第一章\r\n");
    std::string utf16Lost = encoded({Charset::Utf16Le, false}, "少年入山 abc\r\n天色已晚 def\r\n");
    utf16Lost.erase(9, 1);
    return {
        {"a NUL inside the text", gbk + std::string(1, '\0') + gbk, Problem::NotPlainText},
        {"text after the end-of-text mark", gbk + "\x1A" + gbk, Problem::NotPlainText},
        // Past the part of the book its encoding is decided from.
        {"a NUL far in", longGbk() + std::string(1, '\0') + gbk, Problem::NotPlainText},
        {"text after an end-of-text mark far in", longGbk() + "\x1A" + gbk, Problem::NotPlainText},
        {"UTF-8 that turns into other bytes", longUtf8() + "\xFF\xFE" + gbk,
         Problem::MixedEncoding},
        {"UTF-8 with its mark, then GBK", "\xEF\xBB\xBF" + longUtf8() + gbk,
         Problem::MixedEncoding},
        // Both faults: the bytes that leave the encoding come first, and
        // every job says so.
        {"bad bytes, then NUL", longUtf8() + "\xFF" + std::string(4, '\0'), Problem::MixedEncoding},
        {"UTF-16 with a byte lost", utf16Lost, Problem::UnknownEncoding},
    };
}

// Each job that reads a whole book, run on one book: the reason it gives.
using Job = std::function<std::vector<Failure>(const ByteText& book, const TempFolder& folder)>;

std::vector<std::pair<const char*, Job>> jobs() {
    return {
        // What `detect` says of the book: the jobs' reason, not an encoding.
        {"detect",
         [](const ByteText& book, const TempFolder&) {
             BlockBuffer buffer;
             const BookDetection found = detectBook(book, buffer);
             auto problem = found.problem ? found.problem : found.refusal;
             if (!problem) {
                 problem = decisionProblem(found.detection);
             }
             return problem ? std::vector<Failure>{{book, *problem}} : std::vector<Failure>{};
         }},
        {"replace",
         [](const ByteText& book, const TempFolder&) {
             return replaceInBooks({book}, ByteText("a"), ByteText("b")).failures;
         }},
        {"insert",
         [](const ByteText& book, const TempFolder&) {
             return insertIntoBooks({book}, {true, true}, ByteText("x"));
         }},
        {"convert",
         [](const ByteText& book, const TempFolder&) {
             return convertBooks({book}, {Charset::Gb18030, true});
         }},
        {"merge",
         [](const ByteText& book, const TempFolder& folder) {
             return mergeBooks({book}, folder.codePagePath("merged.txt")).failures;
         }},
    };
}

TEST(DamagedBooks, EveryJobGivesTheSameReasonAndLeavesTheBook) {
    for (const Damage& damage : damagedBooks()) {
        for (const auto& [jobName, job] : jobs()) {
            SCOPED_TRACE(std::string(damage.name) + ", " + jobName);
            const TempFolder folder;
            const ByteText book = folder.book("book.txt", damage.bytes);
            const std::vector<Failure> failures = job(book, folder);
            EXPECT_EQ(failures, (std::vector<Failure>{{book, damage.problem}}));
            EXPECT_EQ(readAll(book), damage.bytes);
            EXPECT_EQ(test::namesIn(folder.path()), std::vector<std::string>{"book.txt"});
        }
    }
}

// `text` in `charset`, repeated to at least `size` bytes.
std::string pages(Charset charset, std::string_view text, std::size_t size) {
    const std::string once = encoded(charset, text);
    std::string pages;
    while (pages.size() < size) {
        pages += once;
    }
    return pages;
}

std::string gbkPages(std::size_t size) {
    return pages(Charset::Gbk, "第一章 少年入山\r\n　　天色已晚，少年入山。山中有一老人。\r\n",
                 size);
}

std::string big5Pages(std::size_t size) {
    return pages(Charset::Big5, "第一章 風雪夜歸人\r\n　　天色將晚，北風捲著雪花撲面而來。\r\n",
                 size);
}

// A book whose start is clearly Big5 and whose whole is clearly GBK.
std::string big5ThenGbk() {
    return big5Pages(20000) + gbkPages(200000);
}

// Books that are no GBK, though their bytes could be read as GBK: every
// job, even one that reads only the first line, refuses them rather than
// write GBK into them or change bytes inside their characters.
std::vector<Damage> notGbkBooks() {
    const std::string utf8 = encoded(Charset::Utf8,
                                     "《雪中行》作者：某人\r\n第一章 少年入山\r\n"
                                     "天色已晚，少年入山。山中有一老人。\r\n");
    std::string badByte = utf8;
    badByte[20] = '\xFF';
    std::string lostByte = utf8;
    lostByte.erase(40, 1);
    return {
        {"UTF-8 with a bad byte", badByte, Problem::DamagedUtf8},
        {"UTF-8 with a byte lost", lostByte, Problem::DamagedUtf8},
        {"Japanese in Shift-JIS", testing::JapaneseShiftJis, Problem::NotChinese},
        {"Korean in EUC-KR", testing::KoreanEucKr, Problem::NotChinese},
        {"French in Windows-1252", testing::FrenchWindows1252, Problem::NotChinese},
        {"three hanzi in UTF-16 without a mark", encoded(Charset::Utf16Le, "雪中行"),
         Problem::EncodingUnclear},
        // Bytes that fit two readings, or that the rest of the book reads
        // otherwise than its start: no job guesses.
        {"a traditional title in GBK", encoded(Charset::Gbk, "籌筆驛"),
         Problem::uncertain({}, Rival::None)},
        {"a line of Korean", "\xB9\xAE\xB9\xFD \xB0\xCB\xBB\xE7\xB8\xA6\r\n",
         Problem::uncertain({}, Rival::None)},
        {"Big5 for 20 KiB, then GBK", big5ThenGbk(), Problem::MixedEncoding},
        // A title page a site added in GBK to a Big5 book: the whole reads
        // as Big5, its first KiB as GBK.
        {"a KiB of GBK, then Big5", gbkPages(1024) + big5Pages(60000), Problem::MixedEncoding},
        {"a chapter of Big5 inside GBK", gbkPages(100000) + big5Pages(6000) + gbkPages(100000),
         Problem::MixedEncoding},
        {"GBK with a lone byte far in", gbkPages(20000) + "\x80" + gbkPages(100),
         Problem::MixedEncoding},
        {"a little UTF-8, then GBK",
         encoded(Charset::Utf8, "少年入山，天色已晚。\r\n") + gbkPages(2000),
         Problem::MixedEncoding},
        // A little-endian mark before big-endian text, long and short.
        {"UTF-16 marked in the other byte order",
         "\xFF\xFE" + encoded(Charset::Utf16Be, "第一章 少年入山\r\n天色已晚，少年入山。\r\n"),
         Problem::uncertain({}, Rival::None)},
        {"a UTF-16 title marked in the other byte order",
         "\xFF\xFE" + encoded(Charset::Utf16Be, "雪中行人"), Problem::uncertain({}, Rival::None)},
        // A download cut short inside its last character.
        {"GBK cut inside its last character", gbkPages(2000) + "\xC3", Problem::CutAtEnd},
        {"Big5 cut inside its last character", big5Pages(2000) + "\xA4", Problem::CutAtEnd},
        {"UTF-8 cut inside its last character", utf8 + "\xE5\xA4", Problem::CutAtEnd},
    };
}

TEST(DamagedBooks, BooksThatAreNoGbkAreRefusedByEveryJobEvenByTheirFirstLine) {
    auto everyJob = jobs();
    everyJob.emplace_back("rename", [](const ByteText& book, const TempFolder&) {
        std::vector<Failure> failures;
        for (const BookOutcome& result : renameBooks({book})) {
            if (result.problem) {
                failures.push_back({book, *result.problem});
            }
        }
        return failures;
    });
    everyJob.emplace_back("split", [](const ByteText& book, const TempFolder& folder) {
        return splitBook(book, ByteText("piece"), Numbering::Suffix, folder.codePagePath(""))
            .failures;
    });
    for (const Damage& damage : notGbkBooks()) {
        for (const auto& [jobName, job] : everyJob) {
            SCOPED_TRACE(std::string(damage.name) + ", " + jobName);
            const TempFolder folder;
            const ByteText book = folder.book("book.txt", damage.bytes);
            EXPECT_EQ(job(book, folder), (std::vector<Failure>{{book, damage.problem}}));
            EXPECT_TRUE(readAll(book) == damage.bytes);
            EXPECT_EQ(test::namesIn(folder.path()), std::vector<std::string>{"book.txt"});
        }
    }
}

// A book cut inside its last character (a download cut short) is no whole
// text of its encoding: no job changes it, wherever the change would be.
TEST(DamagedBooks, NoJobChangesABookCutInsideACharacter) {
    const std::string utf8 = encoded(Charset::Utf8, "《雪中行》\r\n少年入山，天色已晚。梦");
    const std::string cut = utf8.substr(0, utf8.size() - 1);
    const std::string gbk = encoded(Charset::Gbk, "《雪中行》\r\n少年入山");
    const std::string gbkCut = gbk + "\xC3";
    // Half of a four-byte character, then an end-of-text mark.
    const std::string halfBeforeMark = gbk + "\x81\x30\x1A";
    for (const std::string& bytes : {cut, gbkCut, halfBeforeMark}) {
        const TempFolder folder;
        const ByteText book = folder.book("book.txt", bytes);
        EXPECT_EQ(insertIntoBooks({book}, {false, true}, ByteText("x")),
                  (std::vector<Failure>{{book, Problem::CutAtEnd}}));
        // A book of one line gets its second line where its text ends.
        const ByteText oneLine = folder.book("one.txt", bytes.substr(bytes.find('\n') + 1));
        EXPECT_EQ(insertIntoBooks({oneLine}, {true, false}, ByteText("x")),
                  (std::vector<Failure>{{oneLine, Problem::CutAtEnd}}));
        EXPECT_EQ(mergeBooks({book}, folder.codePagePath("merged.txt")).failures,
                  (std::vector<Failure>{{book, Problem::CutAtEnd}}));
        EXPECT_EQ(replaceInBooks({book}, test::gbk("少年"), ByteText("y")).failures,
                  (std::vector<Failure>{{book, Problem::CutAtEnd}}));
        EXPECT_TRUE(readAll(book) == bytes);
    }
    // Its byte-order mark taken off, the same broken bytes would pass on.
    const TempFolder folder;
    const ByteText marked = folder.book("marked.txt", "\xEF\xBB\xBF" + cut);
    EXPECT_EQ(convertBooks({marked}, {Charset::Utf8, false}),
              (std::vector<Failure>{{marked, Problem::CutAtEnd}}));
    EXPECT_EQ(readAll(marked), "\xEF\xBB\xBF" + cut);
}

}  // namespace
}  // namespace juanzhi
