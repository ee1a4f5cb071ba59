/*
 * Tests for WriteBehind, which wraps a PendingFile and takes its pieces through append, then is
 * ended with finish or drop. The tests check that pieces of any size arrive in order and that a
 * failed write is reported by append or finish. They also check that no write is tried after a
 * failure, and that a WriteBehind dropped or destroyed with chunks waiting leaves the target
 * unchanged.
 */
#include "files/write_behind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/pending_file.h"
#include "platform/platform_testing.h"
#include "support/put_in_place.h"
#include "support/temp_folder.h"

namespace juanzhi {
namespace {

using platform::FileError;
using test::namesIn;
using test::readAll;
using test::TempFolder;

// The sizes include zero and sizes just below, at and above 1 << 20 (1,048,576 bytes).
TEST(WriteBehindTest, PiecesOfEverySizeArriveInOrder) {
    // Pieces from a byte to several chunks, each of its own bytes, so that
    // a piece out of place or cut at a chunk's edge shows.
    const std::vector<std::size_t> sizes{1,       2,  0,      4093, 1 << 20, 5, (1 << 20) - 3,
                                         3 << 20, 17, 700'000};
    const TempFolder folder;
    FileError why = FileError::None;
    auto pending = PendingFile::create(folder.codePagePath("new.txt"), why);
    ASSERT_TRUE(pending);
    std::string expected;
    {
        // The WriteBehind is scoped so it is gone before putInPlace takes the pending file.
        WriteBehind writing(*pending);
        for (std::size_t round = 0; round < 3; ++round) {
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                // The letter depends on round and index, for example round 1 with index 0 gives
                // 'a' + 11, which is 'l'.
                const std::string piece(sizes[i], static_cast<char>('a' + (round * 11 + i) % 26));
                ASSERT_EQ(writing.append(piece), FileError::None);
                expected += piece;
            }
        }
        ASSERT_EQ(writing.finish(), FileError::None);
    }
    ASSERT_EQ(test::putInPlace(std::move(*pending)), FileError::None);
    EXPECT_TRUE(readAll(folder.file("new.txt")) == expected);
}

TEST(WriteBehindTest, AFailedWriteIsReportedAndNothingIsWrittenAfterIt) {
    const TempFolder folder;
    folder.write("book.txt", "old");
    FileError why = FileError::None;
    auto pending = PendingFile::create(folder.codePagePath("book.txt"), why);
    ASSERT_TRUE(pending);
    // writes is static so the captureless hook can count it, and it is reset because it persists
    // between runs of the test.
    static int writes = 0;
    writes = 0;
    platform::testing::setFaultHook([](platform::testing::Call call, std::size_t& bytes) {
        // Writes start failing from the third one, with no bytes written and DiskFull reported.
        if (call == platform::testing::Call::Write && ++writes >= 3) {
            bytes = 0;
            return FileError::DiskFull;
        }
        return FileError::None;
    });
    FileError failed = FileError::None;
    {
        WriteBehind writing(*pending);
        const std::string chunk(1 << 20, 'x');
        // The loop stops at the first failed append, since a failure may surface only later,
        // through finish.
        for (int i = 0; i < 8 && failed == FileError::None; ++i) {
            failed = writing.append(chunk);
        }
        const FileError finished = writing.finish();
        if (failed == FileError::None) {
            failed = finished;
        } else {
            // A failure already reported by append must be reported again by finish.
            EXPECT_EQ(finished, failed);
        }
    }
    platform::testing::setFaultHook(nullptr);
    EXPECT_EQ(failed, FileError::DiskFull);
    EXPECT_EQ(writes, 3);  // none tried after the failure
    // The target keeps its old bytes because the failed file is never put in place.
    EXPECT_EQ(readAll(folder.file("book.txt")), "old");
}

TEST(WriteBehindTest, DroppedOrDestroyedWithChunksWaitingItLeavesTheTargetAsItWas) {
    const TempFolder folder;
    folder.write("book.txt", "old");
    const std::string chunk(1 << 20, 'x');
    // Each pass ends the WriteBehind either by drop then destruction or by destruction alone.
    for (const bool dropped : {true, false}) {
        FileError why = FileError::None;
        auto pending = PendingFile::create(folder.codePagePath("book.txt"), why);
        ASSERT_TRUE(pending);
        {
            WriteBehind writing(*pending);
            for (int i = 0; i < 5; ++i) {
                ASSERT_EQ(writing.append(chunk), FileError::None);
            }
            if (dropped) {
                EXPECT_EQ(writing.drop(), FileError::None);
                // 5 << 20 is 5,242,880 bytes, exactly the five chunks handed over.
                EXPECT_EQ(pending->size(), 5 << 20);  // the chunks handed over, no more
            }
        }
        // Resetting drops the pending file, which should remove its passing file and leave the
        // target as it was.
        pending.reset();
        EXPECT_EQ(readAll(folder.file("book.txt")), "old");
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"book.txt"});
    }
}

}  // namespace
}  // namespace juanzhi
