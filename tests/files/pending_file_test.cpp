/*
 * Tests for PendingFile, which writes new bytes to a passing file beside a target and later puts
 * that file in the target's place. Each test calls PendingFile::create(target, why), then append,
 * then commits with test::putInPlace or with complete followed by moveIntoPlace. The tests check
 * that the target stays untouched until the commit and that dropped or failed files leave nothing
 * behind. They also cover what each file's permissions are before and after completion, and that
 * only files left by a killed run are cleared.
 */
#include "files/pending_file.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform_testing.h"
#include "support/child_process.h"
#include "support/put_in_place.h"
#include "support/temp_folder.h"

namespace juanzhi {
namespace {

using platform::FileError;
using test::namesIn;
using test::readAll;
using test::TempFolder;

namespace fs = std::filesystem;

TEST(PendingFileTest, TargetStaysWholeUntilTheCommitReplacesIt) {
    const TempFolder folder;
    folder.write("书.txt", "old content");
    const ByteText target = folder.codePagePath("书.txt");
    // why starts as Other, so the check below proves that a successful create sets it to None.
    FileError why = FileError::Other;
    auto pending = PendingFile::create(target, why);
    ASSERT_TRUE(pending);
    EXPECT_EQ(why, FileError::None);
    EXPECT_EQ(pending->append("new "), FileError::None);
    EXPECT_EQ(pending->append("content, longer"), FileError::None);
    EXPECT_EQ(readAll(folder.file("书.txt")), "old content");
    // The two names are the untouched target and the passing file holding the appended bytes.
    EXPECT_EQ(namesIn(folder.path()).size(), 2u);

    EXPECT_EQ(test::putInPlace(std::move(*pending)), FileError::None);
    EXPECT_EQ(readAll(folder.file("书.txt")), "new content, longer");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"书.txt"});
}

TEST(PendingFileTest, ADroppedFileLeavesNothingBehind) {
    const TempFolder folder;
    folder.write("book.txt", "old");
    {
        FileError why = FileError::None;
        auto pending = PendingFile::create(folder.codePagePath("book.txt"), why);
        ASSERT_TRUE(pending);
        EXPECT_EQ(pending->append("never committed"), FileError::None);
        // movedAway and the moved-from pending both end with this block, so the check below covers
        // the drop from both the moved-to and the moved-from object.
        const PendingFile movedAway = std::move(*pending);
    }
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"book.txt"});
    EXPECT_EQ(readAll(folder.file("book.txt")), "old");
}

TEST(PendingFileTest, SmallAndLargePiecesKeepTheirOrder) {
    // Small pieces are gathered in blocks and large ones written at once.
    const std::string large(3 << 20, 'L');
    const std::string small(700'000, 's');
    // The tiny pieces "x" and "y" sit between a 700,000-byte piece and a 3,145,728-byte piece, so
    // any reordering between the two write paths shows in the result.
    const std::vector<std::string> steps{small, small, "x", large, "y", small, "end"};
    const TempFolder folder;
    FileError why = FileError::None;
    auto pending = PendingFile::create(folder.codePagePath("new.txt"), why);
    ASSERT_TRUE(pending);
    std::string expected;
    for (const std::string& step : steps) {
        ASSERT_EQ(pending->append(step), FileError::None);
        expected += step;
        // size() counts bytes appended so far, for example 1,400,000 after the first two steps.
        ASSERT_EQ(pending->size(), static_cast<std::int64_t>(expected.size()));
    }
    ASSERT_EQ(test::putInPlace(std::move(*pending)), FileError::None);
    EXPECT_TRUE(readAll(folder.file("new.txt")) == expected);
}

#ifndef _WIN32  // POSIX permission bits
TEST(PendingFileTest, PutOverAFileItTakesItsPermissions) {
    const TempFolder folder;
    const auto book = folder.write("book.txt", "old");
    // These bits are mode 0640, which differs from the usual default, so a match at the end shows
    // the mode was taken from the replaced file.
    fs::permissions(book, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const ByteText path = folder.codePagePath("book.txt");
    auto original =
        platform::openFile(path, platform::Access::ReadOnly, platform::Creation::MustExist);
    ASSERT_TRUE(original.file);
    FileError why = FileError::None;
    auto pending = PendingFile::create(path, why);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->append("new"), FileError::None);
    ASSERT_EQ(test::putInPlace(std::move(*pending), std::move(original.file)), FileError::None);
    EXPECT_EQ(readAll(book), "new");
    EXPECT_EQ(fs::status(book).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
#endif

TEST(PendingFileTest, AMissingFolderIsRefusedWithItsReason) {
    const TempFolder folder;
    FileError why = FileError::None;
    // The parent folder does not exist, so create returns nothing and reports NotFound.
    EXPECT_FALSE(PendingFile::create(folder.codePagePath("gone/book.txt"), why));
    EXPECT_EQ(why, FileError::NotFound);
}

#ifndef _WIN32  // forks; pipes and links to devices
TEST(PendingFileTest, ALaterRunClearsOnlyWhatAKilledRunLeftBehind) {
    const TempFolder folder;
    const ByteText target = folder.codePagePath("书.txt");
    // A run killed while writing: its passing file stays, and its lock ends.
    ASSERT_EQ(test::inChildProcess([&]() -> int {
                  FileError why = FileError::None;
                  // _exit skips destructors, so the passing file is not dropped, while the child's
                  // lock ends with the process.
                  const auto abandoned = PendingFile::create(target, why);
                  ::_exit(abandoned ? 0 : 1);
              }),
              0);
    FileError why = FileError::None;
    auto living = PendingFile::create(target, why);
    ASSERT_TRUE(living);
    folder.write(".juanzhi-notours.tmp", "kept");
    folder.write(".juanzhi-0123abcd.txt", "kept");
    // Whatever else bears a passing name is not ours, and is never waited on.
    ASSERT_EQ(::mkfifo(folder.file(".juanzhi-fifo0000.tmp").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder.file(".juanzhi-11111111.tmp"));
    // The six names are the killed run's file, the living file and the four decoys; the target
    // itself was never written.
    ASSERT_EQ(namesIn(folder.path()).size(), 6u);

    // The living run still holds its lock, so its own passing file must survive this call.
    PendingFile::clearAbandonedBeside(target);

    // The fifo and the link to /dev/zero are among the five names kept.
    EXPECT_EQ(namesIn(folder.path()).size(), 5u);  // the killed run's file went
    EXPECT_EQ(living->append("whole"), FileError::None);
    EXPECT_EQ(test::putInPlace(std::move(*living)), FileError::None);
    EXPECT_EQ(readAll(folder.file("书.txt")), "whole");
}
#endif

#ifndef _WIN32  // forks; pipes and links to devices
TEST(PendingFileTest, WhereNoLockCanBeHadNoPassingFileIsLeft) {
    const TempFolder folder;
    const ByteText target = folder.codePagePath("书.txt");
    EXPECT_EQ(test::inChildProcess([&] {
                  // The hook is set only inside the child, so the parent's later calls run without
                  // faults.
                  platform::testing::setFaultHook([](platform::testing::Call call, std::size_t&) {
                      return call == platform::testing::Call::Lock ? FileError::Other
                                                                   : FileError::None;
                  });
                  FileError why = FileError::None;
                  // The child returns 0 only if create both failed and reported the lock's error.
                  return !PendingFile::create(target, why) && why == FileError::Other ? 0 : 1;
              }),
              0);
    EXPECT_TRUE(namesIn(folder.path()).empty());
}
#endif

#ifndef _WIN32  // POSIX permission bits
// The copy of a private book is written where others could find it: it is
// private from its first byte, and takes its lasting permissions only once
// complete.
TEST(PendingFileTest, ACopyIsPrivateUntilCompleteThenTakesItsLastingPermissions) {
    const TempFolder folder;
    const auto modeOf = [](const fs::path& path) {
        struct stat status {};
        ::stat(path.c_str(), &status);
        // Masking with 0777 keeps only the permission bits of st_mode.
        return status.st_mode & 0777;
    };
    const auto passingFile = [&] {
        for (const std::string& name : namesIn(folder.path())) {
            if (name.starts_with(".juanzhi-")) {
                return folder.file(name);
            }
        }
        // An empty path means no name with the passing prefix was found.
        return fs::path();
    };
    // umask can only be read by setting it, so it is set and then restored at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);

    const ByteText book = folder.book("私.txt", "old");
    ::chmod(folder.file("私.txt").c_str(), 0640);
    struct Case {
        const char* name;
        const char* target;
        bool overBook;
        mode_t lasting;
    };
    // A new file gets 0666 with the umask removed, for example 0644 under mask 022, while a file
    // over the book takes the book's 0640.
    const Case cases[] = {
        {"over a book", "私.txt", true, 0640},
        {"a new file", "新.txt", false, 0666 & ~mask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The original is reopened on each pass because the first case replaces the book.
        const auto original =
            platform::openFile(book, platform::Access::ReadOnly, platform::Creation::MustExist);
        ASSERT_TRUE(original.file);
        FileError why = FileError::None;
        auto pending = PendingFile::create(folder.codePagePath(c.target), why);
        ASSERT_TRUE(pending);
        EXPECT_EQ(pending->append("new"), FileError::None);
        // The passing file is 0600 from its creation, whatever its lasting mode will be.
        EXPECT_EQ(modeOf(passingFile()), 0600u);
        // complete takes the file whose permissions to copy, or nullptr for a new file.
        EXPECT_EQ(pending->complete(c.overBook ? &*original.file : nullptr), FileError::None);
        EXPECT_EQ(modeOf(passingFile()), c.lasting);
        EXPECT_EQ(pending->moveIntoPlace(), FileError::None);
        EXPECT_EQ(modeOf(folder.file(c.target)), c.lasting);
    }
}
#endif

}  // namespace
}  // namespace juanzhi
