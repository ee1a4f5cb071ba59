#include "books/merge.h"

#include "platform/path.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform_testing.h"
#include "support/child_process.h"
#include "support/gbk.h"
#include "support/large_book.h"
#include "support/temp_folder.h"

namespace juanzhi {
namespace {

using test::gbk;
using test::gbkBytes;
using test::namesIn;
using test::readAll;
using test::TempFolder;

namespace fs = std::filesystem;

class MergeBooks : public testing::Test {
  protected:
    ByteText output() const { return folder.codePagePath("合集.txt"); }

    TempFolder folder;
};

TEST_F(MergeBooks, JoinsTheTextsInListOrderEachFollowedByALineBreak) {
    const ByteText x = folder.book("X.txt", gbkBytes("甲本正文\r\n"));  // already ends in CR LF
    const ByteText y = folder.book("Y.txt", gbkBytes("乙本正文"));
    const ByteText z = folder.book("Z.txt", "");
    // The old end-of-text marks are no part of the text.
    const ByteText marked = folder.book("S.txt", gbkBytes("丙本正文") + "\x1A\x1A");

    const MergeResult result = mergeBooks({y, x, z, marked}, output());

    EXPECT_TRUE(result.written);
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(readAll(output()), gbkBytes("乙本正文\r\n甲本正文\r\n\r\n\r\n丙本正文\r\n"));
    EXPECT_EQ(readAll(marked), gbkBytes("丙本正文") + "\x1A\x1A");  // inputs unchanged
}

TEST_F(MergeBooks, AnyBookThatCannotGoInWholeLeavesTheOlderOutputAndWritesNothing) {
    const std::string older = "older merge\r\n";
    folder.write("合集.txt", older);
    const ByteText a = folder.book("A.txt", "a");
    const ByteText gone = folder.codePagePath("gone.txt");
    const ByteText folderAsBook = folder.codePagePath("");
    // Text after a NUL would be cut short at it; UTF-32 is in no encoding
    // a book is in.
    const ByteText nulInside = folder.book("nul-byte.txt", std::string("text\0more", 9));
    const ByteText utf32 = folder.book("utf32.txt", std::string("\xFF\xFE\0\0"
                                                                "a\0\0\0",
                                                                8));
    const ByteText b = folder.book("B.txt", "b");

    std::vector<ByteText> passed;
    std::vector<Failure> reported;
    const std::vector<ByteText> books{a, gone, folderAsBook, nulInside, utf32, b};
    const MergeResult result =
        mergeBooks(books, output(), [&](const ByteText& book, const BookOutcome& outcome) {
            passed.push_back(book);
            if (outcome.problem) {
                reported.push_back({book, *outcome.problem});
            }
        });

    EXPECT_FALSE(result.written);
    EXPECT_EQ(readAll(output()), older);
    EXPECT_EQ(passed, books);
    EXPECT_EQ(result.failures, (std::vector<Failure>{{gone, Problem::NotFound},
                                                     {folderAsBook, Problem::IsFolder},
                                                     {nulInside, Problem::NotPlainText},
                                                     {utf32, Problem::UnknownEncoding}}));
    EXPECT_EQ(reported, result.failures);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 5);  // no passing file
}

// Stopped after its first book, a merge writes no part of a merged book.
TEST_F(MergeBooks, AStoppedMergeWritesNothingAndKeepsTheOlderOutput) {
    folder.write("合集.txt", "older");
    const ByteText a = folder.book("A.txt", "a");
    const ByteText b = folder.book("B.txt", "b");
    BatchStop stop;
    BatchControl control{&stop, {}};
    int told = 0;
    const MergeResult result = mergeBooks(
        {a, b}, output(),
        [&](const ByteText&, const BookOutcome&) {
            ++told;
            stop.request();
        },
        std::nullopt, control);

    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(readAll(output()), "older");
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"A.txt", "B.txt", "合集.txt"}));
}

TEST_F(MergeBooks, AnOutputThatIsAlsoAListedBookIsReadAsItWas) {
    const ByteText a = folder.book("A.txt", gbkBytes("一段正文"));
    folder.write("合集.txt", gbkBytes("旧的合集。"));
    const ByteText b = folder.book("B.txt", gbkBytes("二段正文"));

    const MergeResult result = mergeBooks({output(), a, output(), b}, output());

    EXPECT_TRUE(result.written);
    EXPECT_EQ(readAll(output()), gbkBytes("旧的合集。\r\n一段正文\r\n二段正文\r\n"));
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"A.txt", "B.txt", "合集.txt"}));
}

// Listed twice, by its name or by another (a link), a book is most likely
// meant once: it goes in at its first place, and its other listings are
// reported as repeated.
TEST_F(MergeBooks, ABookListedAgainGoesInOnce) {
    const ByteText a = folder.book("A.txt", gbkBytes("一段正文"));
    const ByteText b = folder.book("B.txt", gbkBytes("二段正文"));
    std::vector<ByteText> paths{a, b, a};
    std::vector<bool> expected{false, false, true};
#ifndef _WIN32
    std::filesystem::create_symlink(folder.file("B.txt"), folder.file("link.txt"));
    paths.push_back(folder.codePagePath("link.txt"));
    expected.push_back(true);
#endif
    std::vector<bool> repeated;

    const MergeResult result = mergeBooks(
        paths, output(),
        [&](const ByteText&, const BookOutcome& outcome) { repeated.push_back(outcome.repeated); });

    EXPECT_TRUE(result.written);
    EXPECT_EQ(readAll(output()), gbkBytes("一段正文\r\n二段正文\r\n"));
    EXPECT_EQ(repeated, expected);
    EXPECT_EQ(result.repeated, paths.size() - 2);
}

#ifndef _WIN32  // POSIX permission bits
TEST_F(MergeBooks, AnOlderLongerOutputIsReplacedWholeKeepingItsPermissions) {
    const fs::path older = folder.write("合集.txt", std::string(1000, 'o'));
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(older, mode);
    const ByteText a = folder.book("A.txt", "a");
    ASSERT_TRUE(mergeBooks({a}, output()).written);
    EXPECT_EQ(readAll(output()), "a\r\n");
    EXPECT_EQ(fs::status(older).permissions(), mode);
}
#endif

TEST_F(MergeBooks, BooksLargerThanOneReadAreTakenWhole) {
    // Past 20,000,000 bytes and across many read blocks: nothing is cut.
    const std::string large = test::largeBook(20'000'000 + 12'345);
    const ByteText big = folder.book("big.txt", large);
    const ByteText small = folder.book("small.txt", "end");

    ASSERT_TRUE(mergeBooks({big, small}, output()).written);

    const std::string merged = readAll(output());
    EXPECT_EQ(merged.size(), large.size() + 2 + 5);
    EXPECT_TRUE(merged == large + "\r\nend\r\n");
}

TEST_F(MergeBooks, ACharacterAcrossTwoReadBlocksIsJudgedWhole) {
    constexpr std::size_t Block = std::size_t{1} << 20;
    // A lead byte last in the first block: its trail is the next block's
    // first byte; 0x1A there is no trail of GBK's, and a NUL there ends the
    // text in front of the lead.
    const std::string front(Block - 1, 'a');
    const ByteText whole = folder.book("whole.txt", front + "\xB0\xA1" + "tail");
    const ByteText sub = folder.book("sub.txt", front + "\xB0\x1A" + "tail");
    const ByteText nul = folder.book("nul-byte.txt", front + std::string("\xB0\0tail", 6));

    ASSERT_TRUE(mergeBooks({whole}, output()).written);
    EXPECT_TRUE(readAll(output()) == front + "\xB0\xA1" + "tail\r\n");
    EXPECT_EQ(mergeBooks({sub}, output()).failures,
              (std::vector<Failure>{{sub, Problem::MixedEncoding}}));

    EXPECT_EQ(mergeBooks({nul}, output()).failures,
              (std::vector<Failure>{{nul, Problem::NotPlainText}}));
}

#ifndef _WIN32  // forks
TEST_F(MergeBooks, AFileSizeLimitLeavesTheOlderOutputWholeAndNothingElse) {
    folder.write("合集.txt", "older merge");
    const ByteText a = folder.book("A.txt", std::string(5000, 'a'));
    const int exitCode = test::withFileSizeLimit(4000, [&] {
        const MergeResult result = mergeBooks({a}, output());
        return !result.written &&
                       result.failures == std::vector<Failure>{{output(), Problem::TooLarge}}
                   ? 0
                   : 1;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(readAll(output()), "older merge");
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"A.txt", "合集.txt"}));
}
#endif

// The merged book is written while the next books are read: a write
// refused there, and seen only once a later book has failed, still ends
// the merge as the output's failure.
#ifndef _WIN32  // forks
TEST_F(MergeBooks, AWriteRefusedBeforeABookFailsIsTheOutputsFailure) {
    folder.write("合集.txt", "older merge");
    const ByteText a = folder.book("A.txt", std::string((1 << 20) + 100, 'a'));
    const ByteText missing = folder.codePagePath("missing.txt");
    const int exitCode = test::inChildProcess([&] {
        platform::testing::setFaultHook([](platform::testing::Call call, std::size_t& bytes) {
            if (call != platform::testing::Call::Write) {
                return platform::FileError::None;
            }
            // Slow enough for the next book to fail first.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            bytes = 0;
            return platform::FileError(platform::FileError::DiskFull);
        });
        const MergeResult result = mergeBooks({a, missing}, output());
        return !result.written &&
                       result.failures == std::vector<Failure>{{output(), Problem::DiskFull}}
                   ? 0
                   : 1;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(readAll(output()), "older merge");
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"A.txt", "合集.txt"}));
}
#endif

// An older output may be one of the books: it gives way only to a merged
// book that is on the disk, so that a power cut cannot leave it empty.
#ifndef _WIN32  // forks
TEST_F(MergeBooks, AnOlderOutputIsReplacedOnlyByAMergedBookOnTheDisk) {
    const ByteText book = folder.book("合集.txt", "a book of its own");
    const ByteText other = folder.book("B.txt", "b");
    const int exitCode = test::inChildProcess([&] {
        static std::string calls;
        platform::testing::setFaultHook([](platform::testing::Call call, std::size_t&) {
            calls += call == platform::testing::Call::Flush    ? 'F'
                     : call == platform::testing::Call::Rename ? 'R'
                                                               : '.';
            return platform::FileError::None;
        });
        const bool written = mergeBooks({book, other}, output()).written;
        const std::size_t flushed = calls.find('F');
        return written && flushed != std::string::npos && flushed < calls.find('R') ? 0 : 1;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(readAll(output()), "a book of its own\r\nb\r\n");
}
#endif

#ifndef _WIN32  // forks
TEST_F(MergeBooks, AnOutputThatCannotBeWrittenIsReported) {
    const ByteText a = folder.book("A.txt", "a");
    const ByteText inMissingFolder = folder.codePagePath("missing/合集.txt");
    MergeResult result = mergeBooks({a}, inMissingFolder);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.failures, (std::vector<Failure>{{inMissingFolder, Problem::NotFound}}));

    // The user may not write the older output, though the folder would take
    // a new file in its place.
    const fs::path older = folder.write("合集.txt", "older");
    fs::permissions(older, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder.path(), fs::perms::all);
    const int exitCode = test::asOrdinaryUser([&] {
        result = mergeBooks({a}, output());
        return !result.written &&
                       result.failures == std::vector<Failure>{{output(), Problem::NoAccess}}
                   ? 0
                   : 1;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(readAll(older), "older");
}
#endif

TEST(MergedBookPath, IsTheMendedNameWithTxtInTheFolder) {
    const std::string sep(1, PathSeparator);
    const ByteText folder = gbk(sep + "程序");
    EXPECT_EQ(mergedBookPath(folder, gbk("合集")), gbk(sep + "程序" + sep + "合集.txt"));
    // A name typed with its extension gets no second one.
    EXPECT_EQ(mergedBookPath(folder, gbk("合集.txt")), gbk(sep + "程序" + sep + "合集.txt"));
    EXPECT_EQ(mergedBookPath(folder, gbk("合集.TXT")), gbk(sep + "程序" + sep + "合集.txt"));
    EXPECT_EQ(mergedBookPath(folder, gbk("合集.txt.txt")),
              gbk(sep + "程序" + sep + "合集.txt.txt"));
    EXPECT_EQ(mergedBookPath(folder, gbk("../合集")), gbk(sep + "程序" + sep + "..／合集.txt"));
    EXPECT_EQ(mergedBookPath(folder, gbk("   ")), ByteText());
    EXPECT_EQ(mergedBookPath(ByteText(), gbk("合集")), gbk("合集.txt"));
}

}  // namespace
}  // namespace juanzhi
