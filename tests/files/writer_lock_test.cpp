/*
 * Checks the writer's lock that openForWriting takes on a book, using processes forked by the
 * tests' child-process helper. A second writer waits for the time it is given and then reports the
 * file busy, while a plain reader still opens it. Closing some other handle of the same file
 * leaves the lock held. A writer that waits while the holder renames a new file over the book
 * reads the new file once it gets in. Each test holds the lock in this process and tries from a
 * child, whose exit code carries the result back.
 */
#include "files/writer_lock.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <thread>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace juanzhi {
namespace {

using namespace std::chrono_literals;
using platform::Access;
using platform::FileError;
using test::TempFolder;

#ifndef _WIN32  // forks
TEST(WriterLock, ASecondWriterWaitsThenReportsTheFileInUseWhileReadersGoOn) {
    const TempFolder folder;
    const ByteText book = folder.book("书.txt", "text");
    const auto held = openForWriting(book, Access::ReadOnly);
    ASSERT_TRUE(held.file);

    // Another process, as another run of the program would be.
    EXPECT_EQ(
        test::inChildProcess([&] {
            // The child waits 50 ms for the lock and returns the error kind as its exit code, so
            // the parent compares kinds as ints.
            return static_cast<int>(openForWriting(book, Access::ReadWrite, 50ms).error.kind());
        }),
        static_cast<int>(FileError::Kind::Busy));
    const auto reader = platform::openFile(book, Access::ReadOnly, platform::Creation::MustExist);
    EXPECT_TRUE(reader.file);
}
#endif

#ifndef _WIN32  // forks
TEST(WriterLock, ClosingAnotherHandleOfTheFileKeepsTheLock) {
    const TempFolder folder;
    const ByteText book = folder.book("书.txt", "text");
    const auto held = openForWriting(book, Access::ReadOnly);
    ASSERT_TRUE(held.file);
    {
        // A second handle of the same file, opened without the writer's lock and then closed at
        // the end of this block.
        const auto other =
            platform::openFile(book, Access::ReadWrite, platform::Creation::MustExist);
        ASSERT_TRUE(other.file);
    }  // closed here

    // With 0 ms the child does not wait, so Busy here shows that the lock outlived the closed
    // second handle.
    EXPECT_EQ(test::inChildProcess([&] {
                  return static_cast<int>(openForWriting(book, Access::ReadOnly, 0ms).error.kind());
              }),
              static_cast<int>(FileError::Kind::Busy));
}
#endif

#ifndef _WIN32  // forks
TEST(WriterLock, AFileReplacedWhileWaitingIsOpenedAfresh) {
    const TempFolder folder;
    const ByteText book = folder.book("书.txt", "old");
    auto held = openForWriting(book, Access::ReadOnly);
    ASSERT_TRUE(held.file);
    const pid_t child = ::fork();
    if (child == 0) {
        // The child waits up to 2000 ms and exits 0 only if it reads exactly the three bytes
        // "new", which are in the replacing file and not in the one it first found.
        const auto opened = openForWriting(book, Access::ReadOnly, 2000ms);
        char bytes[3] = {};
        const platform::ReadResult got =
            opened.file ? opened.file->readAt(0, bytes, 3) : platform::ReadResult(opened.error);
        ::_exit(got == 3u && std::string_view(bytes, 3) == "new" ? 0 : 1);
    }
    // The first writer puts its new file in place, then lets go.
    std::this_thread::sleep_for(100ms);
    folder.write("new.txt", "new");
    std::filesystem::rename(folder.file("new.txt"), folder.file("书.txt"));
    // Dropping the held file lets go of the lock only after the rename, so the waiting child must
    // end up at the file the name now points to.
    held.file.reset();
    int status = 0;
    ::waitpid(child, &status, 0);
    // An abnormal end counts as -1, which fails the check just as exit code 1 does.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_EQ(code, 0);
}
#endif

}  // namespace
}  // namespace juanzhi
