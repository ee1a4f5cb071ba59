/*
 * Tests the platform layer's file calls on paths given as code-page bytes. It checks openFile's
 * error kinds and that refused opens create nothing, and fileIdentity matching a file across
 * dotted spellings and hard links. Non-ASCII names reach the right file, and names with no GB18030
 * meaning are refused. renameNoReplace never overwrites, also under a fault hook that takes away
 * both the exclusive rename and hard links. programDirectory is checked, and textLengthBeforeStop
 * is compared with a plain character walk over random bytes. Files are made in a TempFolder
 * through std::filesystem and read back by path to see what reached the disk.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "encoding/code_page.h"
#include "platform/path.h"
#include "platform/platform_testing.h"
#include "support/gbk.h"
#include "support/temp_folder.h"
#include "text/character_rule.h"

namespace juanzhi {
namespace {

using platform::Access;
using platform::Creation;
using platform::FileError;
using test::gbk;
using test::raw;
using test::readAll;
using test::TempFolder;

class PlatformTest : public ::testing::Test {
  protected:
    // Writes the bytes under the name and returns that path as code-page text, the form the
    // platform calls take.
    ByteText book(std::string_view bytes, std::string_view name = "book.txt") {
        folder.write(name, bytes);
        return folder.codePagePath(name);
    }

    TempFolder folder;
};

TEST_F(PlatformTest, RefusedOpensSayWhyAndCreateNothing) {
    std::filesystem::create_directory(folder.file("folder"));
    const struct {
        ByteText path;
        Creation creation;
        FileError why;
    } cases[] = {
        {book("x"), Creation::MustExist, FileError::None},
        {folder.codePagePath("missing.txt"), Creation::MustExist, FileError::NotFound},
        {folder.codePagePath("folder"), Creation::MustExist, FileError::IsFolder},
        {folder.codePagePath("no-such-folder/new.txt"), Creation::CreateOrTruncate,
         FileError::NotFound},
        {ByteText(), Creation::MustExist, FileError::BadName},
    };
    // Each case opens read-only: a file must come back exactly when the expected error is None.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.bytes());
        const auto opened = platform::openFile(c.path, Access::ReadOnly, c.creation);
        EXPECT_EQ(opened.error, c.why);
        EXPECT_EQ(opened.file.has_value(), c.why == FileError::None);
    }
    // The refused opens must leave the folder a folder and must not make the missing parent.
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("folder")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("no-such-folder")));
}

TEST_F(PlatformTest, FileIdentitySeesThroughOtherSpellingsAndLinks) {
    using platform::fileIdentity;
    const ByteText path = book("x", "书.txt");
    std::filesystem::create_hard_link(folder.file("书.txt"), folder.file("link.txt"));
    const ByteText other = book("x", "other.txt");
    // The same file reached through "." in the middle of the path.
    const ByteText dotted = concatTexts(folder.codePagePath("."), gbk("/书.txt"));
    ASSERT_TRUE(fileIdentity(path));
    EXPECT_EQ(fileIdentity(path), fileIdentity(dotted));
    // A hard link is a second name of one file, so its identity matches.
    EXPECT_EQ(fileIdentity(path), fileIdentity(folder.codePagePath("link.txt")));
    EXPECT_NE(fileIdentity(path), fileIdentity(other));
    // A missing file gives no identity.
    EXPECT_FALSE(fileIdentity(folder.codePagePath("missing.txt")));

    const auto opened = platform::openFile(path, Access::ReadOnly, Creation::MustExist);
    ASSERT_TRUE(opened.file);
    // An open handle reports the same identity as its path.
    EXPECT_EQ(opened.file->identity(), fileIdentity(path));
}

TEST_F(PlatformTest, NonAsciiPathsReachTheRealFile) {
    std::filesystem::create_directory(folder.file("第一卷"));
    // 乗 is 81 5C: its second byte is a backslash on Windows.
    const ByteText path = folder.codePagePath("第一卷/乗《书名》.txt");
    {
        const auto opened = platform::openFile(path, Access::WriteOnly, Creation::CreateOrTruncate);
        ASSERT_TRUE(opened.file);
        // The write goes through the code-page path. Reading it back below by its UTF-8 name shows
        // it reached the intended file rather than one whose name was cut at the 5C byte.
        ASSERT_EQ(opened.file->writeAt(0, gbk("正文").bytes()), FileError::None);
    }
    EXPECT_EQ(readAll(folder.file("第一卷/乗《书名》.txt")), gbk("正文").bytes());
}

TEST_F(PlatformTest, PathsOutsideTheCodePageAreRefused) {
    // No GB18030 sequence: it must not become some other file's name.
    const ByteText path = concatTexts(folder.codePagePath(""), raw("\x81\x20.txt"));
    // The open must fail without creating anything, and renaming a real file to that name must
    // fail too.
    EXPECT_FALSE(platform::openFile(path, Access::WriteOnly, Creation::CreateOrTruncate).file);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_NE(platform::renameNoReplace(book("x"), path), FileError::None);
}

TEST_F(PlatformTest, RenameNeverReplaces) {
    const ByteText first = book("first", "甲.txt");
    const ByteText second = book("second", "乙.txt");
    // The destination exists, so the rename is refused and both files keep their contents.
    EXPECT_NE(platform::renameNoReplace(first, second), FileError::None);
    EXPECT_EQ(readAll(folder.file("甲.txt")), "first");
    EXPECT_EQ(readAll(folder.file("乙.txt")), "second");

    // A missing source is refused, and no destination is made.
    EXPECT_NE(platform::renameNoReplace(folder.codePagePath("missing.txt"),
                                        folder.codePagePath("丙.txt")),
              FileError::None);
    EXPECT_FALSE(std::filesystem::exists(folder.file("丙.txt")));

    std::filesystem::create_directory(folder.file("书"));
    // A rename into a subfolder under a new name succeeds and removes the old name.
    EXPECT_EQ(platform::renameNoReplace(first, folder.codePagePath("书/新名.txt")),
              FileError::None);
    EXPECT_FALSE(std::filesystem::exists(folder.file("甲.txt")));
    EXPECT_EQ(readAll(folder.file("书/新名.txt")), "first");
}

#ifndef _WIN32
// Where the file system offers neither a rename that refuses to replace nor
// hard links (a Samba share through FUSE), the name is claimed first: still
// nothing is ever replaced, and a failed rename leaves no claim behind.
FileError shareRefuses(platform::testing::Call call, std::size_t&) {
    using platform::testing::Call;
    // An exclusive rename fails with EINVAL and a hard link with EPERM; every other call goes
    // through.
    return call == Call::RenameExclusive ? FileError(FileError::Kind::Other, EINVAL)
           : call == Call::Link          ? FileError(FileError::Kind::AccessDenied, EPERM)
                                         : FileError::None;
}

TEST_F(PlatformTest, RenameNeverReplacesWhereTheSystemCannotSayNoReplace) {
    // The hook stays in place until it is cleared after the last rename, so later tests run
    // without it.
    platform::testing::setFaultHook(shareRefuses);
    const ByteText first = book("first", "甲.txt");
    const ByteText second = book("second", "乙.txt");
    // Even without the system's own refusal, an existing destination gives AlreadyExists and is
    // left untouched.
    EXPECT_EQ(platform::renameNoReplace(first, second), FileError::AlreadyExists);
    EXPECT_EQ(platform::renameNoReplace(folder.codePagePath("missing.txt"),
                                        folder.codePagePath("丙.txt")),
              FileError::NotFound);
    // With the destination free, the claimed name becomes the file: 丁 holds "first" and 甲 is gone.
    EXPECT_EQ(platform::renameNoReplace(first, folder.codePagePath("丁.txt")), FileError::None);
    platform::testing::setFaultHook(nullptr);
    EXPECT_EQ(readAll(folder.file("丁.txt")), "first");
    EXPECT_EQ(readAll(folder.file("乙.txt")), "second");
    EXPECT_FALSE(std::filesystem::exists(folder.file("甲.txt")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("丙.txt")));
}
#endif

TEST(ProgramDirectory, IsTheFolderOfTheRunningProgram) {
#ifdef _WIN32
    const auto folder = std::filesystem::u8path(*codePageToUtf8(programDirectory()));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "juanzhi_core_tests.exe"));
    EXPECT_TRUE(folder.is_absolute());
    // The folder has no trailing separator.
    EXPECT_NE(programDirectory().bytes().back(), '\\');
#else
    // On Linux /proc/self/exe links to the running program.
    const auto program = std::filesystem::read_symlink("/proc/self/exe");
    const ByteText expected = *utf8ToCodePage(program.parent_path().string());
    EXPECT_EQ(programDirectory(), expected);
    EXPECT_NE(programDirectory().bytes().back(), '/');
#endif
}

// The rule read plainly: walk the characters from the start.
std::size_t walkedTextLength(std::string_view bytes) {
    // Steps character by character from the start, always landing on the start of a character.
    for (std::size_t at = 0; at < bytes.size(); at += characterLengthAt(bytes, at)) {
        if (isStopByte(static_cast<unsigned char>(bytes[at]))) {
            return at;
        }
        // A two-byte character whose second byte is NUL ends the text at that character's start,
        // just as a stop byte does.
        if (characterLengthAt(bytes, at) == 2 && bytes[at + 1] == '\0') {
            return at;
        }
    }
    // No stop byte was found, so all the bytes count.
    return bytes.size();
}

TEST(TextLengthBeforeStop, AgreesWithAWalkOverEveryCharacter) {
    // Few kinds of byte, so stops, pairs and lone lead bytes meet often.
    constexpr std::string_view Alphabet(
        "\0\x1A"
        "a\n\xB0\xD5",
        6);
    // The fixed seed 7 makes every run draw the same 20000 strings.
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        // Lengths from 0 to 11 bytes, the empty string included.
        std::string bytes(random() % 12, ' ');
        for (char& byte : bytes) {
            byte = Alphabet[random() % Alphabet.size()];
        }
        // On a mismatch the bytes are printed as numbers, since they hold NUL and high bytes.
        ASSERT_EQ(textLengthBeforeStop(bytes), walkedTextLength(bytes))
            << ::testing::PrintToString(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
}

}  // namespace
}  // namespace juanzhi
