// What the platform does on Windows that POSIX systems do another way:
// replacing files that are open, locks beside readers, long paths, the
// read-only attribute and the console.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/pending_file.h"
#include "platform/path.h"
#include "platform/platform.h"
#include "platform/platform_process.h"
#include "support/gbk.h"
#include "support/put_in_place.h"
#include "support/temp_folder.h"

namespace juanzhi {
namespace {

using platform::Access;
using platform::Creation;
using platform::FileError;
using test::gbk;
using test::namesIn;
using test::readAll;
using test::TempFolder;

// A handle of another program, sharing only what `share` allows.
class ForeignHandle {
  public:
    // Opens for reading only. A share mode without FILE_SHARE_DELETE keeps other handles from
    // deleting or renaming the file while this one is open.
    ForeignHandle(const std::filesystem::path& path, DWORD share)
        : handle_(CreateFileW(path.wstring().c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    // Closes the handle only when it was opened.
    ~ForeignHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    // Copying is deleted so that each handle is closed exactly once.
    ForeignHandle(const ForeignHandle&) = delete;
    ForeignHandle& operator=(const ForeignHandle&) = delete;

    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

// Writes the bytes to a PendingFile beside the target and puts it in place. It returns the first
// error from creating, appending or putting in place. When given, original is an open handle of
// the book, passed on to putInPlace.
FileError writeBeside(const ByteText& target, std::string_view bytes,
                      std::optional<platform::OsFile> original = std::nullopt) {
    FileError why = FileError::None;
    // create reports why it failed through why.
    auto pending = PendingFile::create(target, why);
    if (!pending) {
        return why;
    }
    if (const FileError appended = pending->append(bytes); appended != FileError::None) {
        return appended;
    }
    return test::putInPlace(std::move(*pending), std::move(original));
}

TEST(WindowsFiles, ABookOpenInThisProgramIsStillReplacedAndItsReaderKeepsTheOldText) {
    const TempFolder folder;
    const ByteText book = folder.book("书.txt", "old text");
    {
        const auto reader = platform::openFile(book, Access::ReadOnly, Creation::MustExist);
        ASSERT_TRUE(reader.file);
        // The reader holds the lock, as this program's own open book would.
        ASSERT_EQ(reader.file->tryLock(), FileError::None);

        // A second handle of the book is given as the original for the replacement.
        EXPECT_EQ(writeBeside(book, "new text",
                              platform::openFile(book, Access::ReadOnly, Creation::MustExist).file),
                  FileError::None);

        EXPECT_EQ(readAll(folder.file("书.txt")), "new text");
        char bytes[8] = {};
        // Through its old handle the reader still gets the eight bytes of the old text, though the
        // name now holds the new file.
        EXPECT_EQ(reader.file->readAt(0, bytes, sizeof bytes), 8u);
        EXPECT_EQ(std::string(bytes, 8), "old text");
    }
    // The old book goes with its last handle.
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"书.txt"});
}

TEST(WindowsFiles, ABookHeldByAProgramThatForbidsDeletingIsReportedAndLeftWhole) {
    const TempFolder folder;
    const ByteText book = folder.book("书.txt", "old text");
    {
        // Sharing read and write but not delete, so replacing the book under this handle must
        // fail.
        const ForeignHandle editor(folder.file("书.txt"), FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(editor.isOpen());

        // The failure is AccessDenied, and the listing below shows no pending file was left beside
        // the book.
        EXPECT_EQ(writeBeside(book, "new text"), FileError::AccessDenied);

        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"书.txt"});
    }
    EXPECT_EQ(readAll(folder.file("书.txt")), "old text");
    // Once the other program lets go, the same change goes through.
    EXPECT_EQ(writeBeside(book, "new text"), FileError::None);
    // With the foreign handle closed, the same replacement succeeds.
    EXPECT_EQ(readAll(folder.file("书.txt")), "new text");
}

TEST(WindowsFiles, RenamingOntoAnExistingNameFailsAndChangesNothing) {
    const TempFolder folder;
    const ByteText from = folder.book("甲.txt", "a");
    const ByteText to = folder.book("乙.txt", "b");
    // This handle allows delete, so only the existing name itself can stop the rename.
    const ForeignHandle reader(folder.file("乙.txt"), FILE_SHARE_READ | FILE_SHARE_DELETE);

    EXPECT_EQ(platform::renameNoReplace(from, to), FileError::AlreadyExists);

    EXPECT_EQ(readAll(folder.file("甲.txt")), "a");
    EXPECT_EQ(readAll(folder.file("乙.txt")), "b");
}

TEST(WindowsFiles, TheWritersLockShutsOutOtherWritersButNoReader) {
    const TempFolder folder;
    const ByteText book = folder.book("书.txt", "text");
    const auto writer = platform::openFile(book, Access::ReadWrite, Creation::MustExist);
    ASSERT_TRUE(writer.file);
    // The first handle takes the lock.
    ASSERT_EQ(writer.file->tryLock(), FileError::None);

    const auto other = platform::openFile(book, Access::ReadWrite, Creation::MustExist);
    ASSERT_TRUE(other.file);
    // A second handle in the same process gets Busy, so the lock belongs to the handle and not to
    // the process.
    EXPECT_EQ(other.file->tryLock(), FileError::Busy);
    char bytes[4] = {};
    // The locked file still reads through the other handle.
    EXPECT_EQ(other.file->readAt(0, bytes, sizeof bytes), 4u);
    EXPECT_EQ(readAll(folder.file("书.txt")), "text");
}

TEST(WindowsFiles, PathsTakeEitherSeparatorAndReachPastMaxPath) {
    const TempFolder folder;
    // Folders of 50 characters each, to some 400 characters in all.
    std::wstring longFolder = LR"(\\?\)" + folder.path().wstring();
    std::string utf8Folder = folder.path().string();
    // Each name is 46 letters and 卷: 48 bytes in GBK, 49 with its separator. Eight of them make
    // 392 bytes, past MAX_PATH (260) on their own.
    for (int depth = 0; depth < 8; ++depth) {
        const std::string name = std::string(46, 'a' + static_cast<char>(depth)) + "卷";
        longFolder += L"\\" + std::filesystem::u8path(name).wstring();
        // The byte path alternates '/' and '\', so both separators are exercised.
        utf8Folder += (depth % 2 == 0 ? "/" : "\\") + name;
        ASSERT_TRUE(CreateDirectoryW(longFolder.c_str(), nullptr));
    }
    const ByteText book = gbk(utf8Folder + "\\书.txt");
    // Only a path longer than MAX_PATH makes this test mean anything.
    ASSERT_GT(book.size(), MAX_PATH);

    ASSERT_EQ(writeBeside(book, "text"), FileError::None);
    {
        const auto opened = platform::openFile(book, Access::ReadOnly, Creation::MustExist);
        ASSERT_TRUE(opened.file);
        EXPECT_EQ(opened.file->length(), 4);
        EXPECT_EQ(platform::fileIdentity(book), opened.file->identity());
    }
    // Listing the folder with the prefix 书 finds only the book.
    EXPECT_EQ(platform::folderEntries(folderOf(book), gbk("书").bytes()),
              std::vector<ByteText>{gbk("书.txt")});
    const ByteText renamed = gbk(utf8Folder + "\\新.txt");
    EXPECT_EQ(platform::renameNoReplace(book, renamed), FileError::None);
    EXPECT_TRUE(platform::isPlainFile(renamed));
    EXPECT_EQ(platform::removeFile(renamed), FileError::None);
    EXPECT_FALSE(platform::fileIdentity(renamed));

    // Cleared here: the test folder's own removal cannot reach so deep.
    for (int depth = 0; depth < 8; ++depth) {
        RemoveDirectoryW(longFolder.c_str());
        longFolder.resize(longFolder.rfind(L'\\'));
    }
}

TEST(WindowsFiles, AReplacementTakesTheReadOnlyAttributeOfTheOriginal) {
    const TempFolder folder;
    const ByteText original = folder.book("原.txt", "a");
    const ByteText copy = folder.book("新.txt", "b");
    // True when the file has the read-only attribute.
    const auto readOnly = [](const std::filesystem::path& path) {
        return (GetFileAttributesW(path.wstring().c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
    };
    ASSERT_TRUE(
        SetFileAttributesW(folder.file("原.txt").wstring().c_str(), FILE_ATTRIBUTE_READONLY));
    {
        const auto from = platform::openFile(original, Access::ReadOnly, Creation::MustExist);
        const auto to = platform::openFile(copy, Access::ReadWrite, Creation::MustExist);
        ASSERT_TRUE(from.file && to.file);
        // adoptPermissions puts the original's read-only attribute onto the copy.
        EXPECT_EQ(to.file->adoptPermissions(*from.file), FileError::None);
    }
    EXPECT_TRUE(readOnly(folder.file("新.txt")));

    // Attributes are cleared so the test folder can delete both files.
    for (const char* name : {"原.txt", "新.txt"}) {
        SetFileAttributesW(folder.file(name).wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(WindowsConsole, ChineseLinesShowInTheConsoleWhateverItsCodePage) {
    // Starts a fresh console of its own.
    FreeConsole();
    AllocConsole();
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    // GetConsoleMode fails when the handle is not a console screen buffer.
    if (!GetConsoleMode(console, &mode)) {
        CloseHandle(console);
        FreeConsole();
        // Wine without a display makes a console that takes no output.
        GTEST_SKIP() << "no console with a screen buffer can be made here";
    }
    const HANDLE previous = GetStdHandle(STD_OUTPUT_HANDLE);
    // Standard output is pointed at this console so that writeToStandardStream writes there.
    SetStdHandle(STD_OUTPUT_HANDLE, console);
    SetConsoleOutputCP(437);  // a code page without Chinese
    const COORD top{0, 0};
    DWORD cleared = 0;
    // Blanks the first 80 cells and puts the cursor at the top, so the read below sees only this
    // output.
    FillConsoleOutputCharacterW(console, L' ', 80, top, &cleared);
    SetConsoleCursorPosition(console, top);

    const bool written =
        platform::writeToStandardStream(platform::StandardStream::Output, "书名：风雪");

    std::wstring shown(5, L'\0');
    DWORD read = 0;
    // Reads back five cells from the top, one for each character written.
    ReadConsoleOutputCharacterW(console, shown.data(), 5, top, &read);
    // Standard output and the console are restored before the checks, so a failed check leaves
    // nothing changed.
    SetStdHandle(STD_OUTPUT_HANDLE, previous);
    CloseHandle(console);
    FreeConsole();
    EXPECT_TRUE(written);
    EXPECT_EQ(shown, L"书名：风雪");
}

}  // namespace
}  // namespace juanzhi
