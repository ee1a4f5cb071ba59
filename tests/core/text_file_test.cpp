/*
 * Tests the layer that opens, reads, writes, inserts into, renames and identifies files named by
 * code-page paths, with handles passed around as plain TextFile numbers. Each fixture test gets
 * its own TempFolder: book writes the starting bytes, and contents reads the file back without the
 * functions under test, so the checks see what is on disk. The table-driven tests call readLine or
 * readText again and again on one handle. Each expected position is therefore where the earlier
 * calls left it. Tests that need a failing disk or a size limit run in a forked child, so the
 * process-wide fault hook or rlimit does not reach the other tests.
 */
#include "core/text_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/character_rule.h"
#include "core/code_page.h"
#include "core/platform_testing.h"
#include "support/child_process.h"
#include "support/gbk.h"
#include "support/temp_folder.h"

namespace juanzhi {
namespace {

using test::gbk;
using test::raw;
using test::readAll;
using test::TempFolder;

// Closes its handle however the test ends.
class OpenedFile {
  public:
    // openFile may return 0 when it refuses the path, so tests check *file against 0 before
    // relying on it. The destructor still calls closeFile on 0, which the no-file test below shows
    // is accepted.
    OpenedFile(const ByteText& path, OpenMode mode) : handle_(openFile(path, mode)) {}
    ~OpenedFile() { closeFile(handle_); }
    // Copying is deleted so that no two objects close the same handle.
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    // Gives out the bare handle, while this object keeps the duty of closing it.
    TextFile operator*() const { return handle_; }

  private:
    TextFile handle_;
};

// contents reads through folder.file rather than the TextFile calls, so a write is checked by the
// bytes it really left on disk.
class TextFileTest : public testing::Test {
  protected:
    // Writes `bytes` to a file of the temporary folder and returns its
    // code-page path.
    ByteText book(std::string_view bytes, std::string_view name = "book.txt") {
        folder.write(name, bytes);
        return folder.codePagePath(name);
    }
    std::string contents(std::string_view name = "book.txt") { return readAll(folder.file(name)); }

    TempFolder folder;
};

// One expected result of a call and the file position, in bytes from the start, that the call
// leaves.
struct Step {
    ByteText text;
    std::int32_t position;
};

// The steps are run in order on a single handle, so each one starts where the one before stopped.
struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<Step> steps;

    // Makes gtest print the case name rather than a dump of the struct's bytes.
    friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
};

class ReadLineRules : public TextFileTest, public testing::WithParamInterface<ReadCase> {};

// The trace names the failing read, since all reads of a case share one test.
TEST_P(ReadLineRules, ReturnsLinesAndPositions) {
    const ReadCase& c = GetParam();
    const OpenedFile file(book(c.bytes), OpenMode::Read);
    ASSERT_NE(*file, 0);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        EXPECT_EQ(readLine(*file), c.steps[i].text);
        EXPECT_EQ(filePosition(*file), c.steps[i].position);
    }
}

// In CrLf, "ab\r\ncd" gives "ab" at 4 (two letters plus CR LF), then "cd" at 6, then an empty line
// that stays at 6. A stop byte (0x1A or NUL) ends the text and the position stays before it, so
// every later read is empty at 2. After the lead byte 0xB0, the next byte is its pair, so an LF
// there does not end the line. In PairAcrossReadAhead the pair sits at offsets 511 and 512, the
// line ends at "z" (513), CR LF takes 514 and 515, and "end" finishes at 519.
INSTANTIATE_TEST_SUITE_P(
    TextFile, ReadLineRules,
    testing::Values(
        ReadCase{"CrLf", "ab\r\ncd", {{raw("ab"), 4}, {raw("cd"), 6}, {raw(""), 6}}},
        ReadCase{"EmptyFirstLine", "\na", {{raw(""), 1}, {raw("a"), 2}}},
        ReadCase{"LoneCrStays", "a\rb\n", {{raw("a\rb"), 4}}},
        ReadCase{"OnlyOneCrDropped", "a\r\r\n", {{raw("a\r"), 4}}},
        ReadCase{"EmptyFile", "", {{raw(""), 0}}},
        ReadCase{"SubStopsAndStays",
                 "ab\x1A"
                 "c",
                 {{raw("ab"), 2}, {raw(""), 2}, {raw(""), 2}}},
        ReadCase{"NulStopsAndStays", std::string("ab\0c", 4), {{raw("ab"), 2}, {raw(""), 2}}},
        ReadCase{"LfAsSecondByte", "\xB0\nA\n", {{raw("\xB0\nA"), 4}}},
        ReadCase{"SubAsSecondByte",
                 "\xB0\x1A"
                 "c\n",
                 {{raw("\xB0\x1A"
                       "c"),
                   4}}},
        ReadCase{"LeadByteBeforeNul", std::string("A\xB0\0B", 4), {{raw("A"), 2}, {raw(""), 2}}},
        ReadCase{"LeadByteAtTheEnd", "A\xB0", {{raw("A\xB0"), 2}, {raw(""), 2}}},
        // A pair across the 512-byte read-ahead, and a line longer than it.
        ReadCase{"PairAcrossReadAhead",
                 std::string(511, 'a') + "\xB0\nz\r\nend",
                 {{raw(std::string(511, 'a') + "\xB0\nz"), 516}, {raw("end"), 519}}}),
    [](const auto& info) { return info.param.name; });

// A stop byte with bytes still after it is not the end by default, only when stopByteIsEnd is
// true. An empty file is at its end at once.
TEST_F(TextFileTest, EndOfFileAndStopBytes) {
    {
        const OpenedFile file(book("ab\r\ncd"), OpenMode::Read);
        EXPECT_FALSE(atEndOfFile(*file));
        readLine(*file);
        readLine(*file);
        EXPECT_TRUE(atEndOfFile(*file));
    }
    {
        const OpenedFile file(book("ab\x1A"
                                   "c"),
                              OpenMode::Read);
        readLine(*file);
        EXPECT_FALSE(atEndOfFile(*file));
        EXPECT_TRUE(atEndOfFile(*file, /*stopByteIsEnd=*/true));
        EXPECT_EQ(filePosition(*file), 2);  // asking does not move
    }
    {
        const OpenedFile file(book(""), OpenMode::Read);
        EXPECT_TRUE(atEndOfFile(*file));
    }
}

// The reader is not told its end once and for all. After another handle appends "b\n", the same
// reader sees more text and reads it.
TEST_F(TextFileTest, EndOfFileIsAskedAfresh) {
    const ByteText path = book("a\n");
    const OpenedFile reader(path, OpenMode::Read);
    readLine(*reader);
    ASSERT_TRUE(atEndOfFile(*reader));

    const OpenedFile writer(path, OpenMode::ReadWrite);
    seekToEnd(*writer);
    ASSERT_TRUE(writeText(*writer, raw("b\n")));
    EXPECT_FALSE(atEndOfFile(*reader));
    EXPECT_EQ(readLine(*reader), raw("b"));
}

// counts and steps pair up by index: the loop runs over counts and indexes steps, so steps needs
// at least as many entries.
struct ReadTextCase {
    const char* name;
    std::string bytes;
    std::vector<std::int32_t> counts;
    std::vector<Step> steps;

    friend void PrintTo(const ReadTextCase& c, std::ostream* out) { *out << c.name; }
};

class ReadTextRules : public TextFileTest, public testing::WithParamInterface<ReadTextCase> {};

TEST_P(ReadTextRules, ReturnsBlocksAndPositions) {
    const ReadTextCase& c = GetParam();
    const OpenedFile file(book(c.bytes), OpenMode::Read);
    ASSERT_NE(*file, 0);
    for (std::size_t i = 0; i < c.counts.size(); ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        EXPECT_EQ(readText(*file, c.counts[i]), c.steps[i].text);
        EXPECT_EQ(filePosition(*file), c.steps[i].position);
    }
}

// Counts of 0 and -5 both return nothing and leave the position at 0. In LeadByteBeforeNul the
// lead 0xB0 before a NUL is not returned but is passed over, leaving position 2. When the block
// stops right after a lead, as in LeadByteLastOfTheBlock with count 3, the lead is returned
// because its pair lies outside the block. A 0x1A that is the second byte of a pair is text, not a
// stop.
INSTANTIATE_TEST_SUITE_P(
    TextFile, ReadTextRules,
    testing::Values(
        ReadTextCase{"WholeSmallFile",
                     "0123456789",
                     {MaxReadBytes, MaxReadBytes},
                     {{raw("0123456789"), 10}, {raw(""), 10}}},
        ReadTextCase{"StopsOnSub",
                     "abc\x1A"
                     "d",
                     {100, 100},
                     {{raw("abc"), 3}, {raw(""), 3}}},
        ReadTextCase{"NothingAsked", "abc", {0, -5}, {{raw(""), 0}, {raw(""), 0}}},
        ReadTextCase{
            "FromAPosition", "abcdef", {2, 3, 9}, {{raw("ab"), 2}, {raw("cde"), 5}, {raw("f"), 6}}},
        ReadTextCase{"LeadByteBeforeNul", std::string("a\xB0\0b", 4), {10}, {{raw("a"), 2}}},
        ReadTextCase{
            "LeadByteLastOfTheBlock", std::string("ab\xB0\0", 4), {3}, {{raw("ab\xB0"), 3}}},
        ReadTextCase{"LeadByteAtTheEnd", "a\xB0", {10}, {{raw("a\xB0"), 2}}},
        ReadTextCase{"SubAsSecondByte",
                     "\xB0\x1A"
                     "c",
                     {10},
                     {{raw("\xB0\x1A"
                           "c"),
                       3}}}),
    [](const auto& info) { return info.param.name; });

// The rule read plainly: walk the characters from the start.
std::size_t walkedTextLength(std::string_view bytes) {
    // characterLengthAt gives 1 or 2, and the loop condition ends the walk once the step passes
    // the last byte. The result is the offset of the first stop byte, or of the first two-byte
    // character whose second byte is NUL, counting the lead with it.
    for (std::size_t at = 0; at < bytes.size(); at += characterLengthAt(bytes, at)) {
        if (isStopByte(static_cast<unsigned char>(bytes[at]))) {
            return at;
        }
        if (characterLengthAt(bytes, at) == 2 && bytes[at + 1] == '\0') {
            return at;
        }
    }
    return bytes.size();
}

// With the fixed seed 7 every run checks the same 20000 texts, each 0 to 11 bytes long. A failure
// prints the bytes as numbers, because the string holds NULs and unprintable bytes.
TEST(TextLengthBeforeStop, AgreesWithAWalkOverEveryCharacter) {
    // Few kinds of byte, so stops, pairs and lone lead bytes meet often.
    constexpr std::string_view Alphabet(
        "\0\x1A"
        "a\n\xB0\xD5",
        6);
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(random() % 12, ' ');
        for (char& byte : bytes) {
            byte = Alphabet[random() % Alphabet.size()];
        }
        ASSERT_EQ(textLengthBeforeStop(bytes), walkedTextLength(bytes))
            << testing::PrintToString(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
}

// Writing "abc" at 0 over "uvwxyz" overwrites without cutting, giving "abcxyz" at position 3. An
// empty write succeeds and changes nothing. After seekToEnd, three GBK characters of two bytes
// each take the end from 6 to 12.
TEST_F(TextFileTest, WriteTextOverwritesAndGrows) {
    const OpenedFile file(book("uvwxyz"), OpenMode::ReadWrite);
    EXPECT_TRUE(writeText(*file, raw("abc")));
    EXPECT_EQ(filePosition(*file), 3);
    EXPECT_EQ(contents(), "abcxyz");

    EXPECT_TRUE(writeText(*file, ByteText()));
    EXPECT_EQ(contents(), "abcxyz");

    ASSERT_TRUE(seekToEnd(*file));
    EXPECT_TRUE(writeText(*file, gbk("第一章")));
    EXPECT_EQ(filePosition(*file), 12);
    EXPECT_EQ(contents(), "abcxyz" + std::string(gbk("第一章").bytes()));
}

#ifndef _WIN32  // forks
// On a Read handle, writeText and insertLine fail and keep position 3. The child process reports 0
// only when the open succeeds, the write fails with the hook's DiskFull and zero bytes, and the
// position stays 0.
TEST_F(TextFileTest, FailedWritesKeepThePosition) {
    {
        const OpenedFile file(book("abc"), OpenMode::Read);
        readLine(*file);
        EXPECT_FALSE(writeText(*file, raw("x")));
        EXPECT_FALSE(insertLine(*file, raw("x")));
        EXPECT_EQ(filePosition(*file), 3);
        EXPECT_EQ(contents(), "abc");
    }
    // A full disk.
    const ByteText path = book("");
    EXPECT_EQ(
        test::inChildProcess([&] {
            platform::testing::setFaultHook([](platform::testing::Call, std::size_t& bytes) {
                bytes = 0;
                return platform::FileError::DiskFull;
            });
            const OpenedFile full(path, OpenMode::Modify);
            return *full != 0 && !writeText(*full, raw("abc")) && filePosition(*full) == 0 ? 0 : 1;
        }),
        0);
}
#endif

// Reading a Modify handle gives nothing, yet it moves to the end (7 of "abc\ndef"), so the next
// write lands after the old text.
TEST_F(TextFileTest, ReadingAWriteOnlyHandleEndsAtTheEnd) {
    const OpenedFile file(book("abc\ndef"), OpenMode::Modify);
    EXPECT_EQ(readLine(*file), ByteText());
    EXPECT_EQ(filePosition(*file), 7);
    ASSERT_TRUE(writeText(*file, raw("!")));  // at the end, as the read left it
    EXPECT_EQ(contents(), "abc\ndef!");
}

// insertLine at 4 writes "X\r\n" and pushes "cd" down, leaving the position at 4 + 3 = 7, just
// after the new line. An empty line inserts only CR LF. A line that already begins with CR LF
// still gets its own CR LF after it.
TEST_F(TextFileTest, InsertLineMovesTheRestDown) {
    {
        const OpenedFile file(book("ab\r\ncd"), OpenMode::ReadWrite);
        readLine(*file);
        EXPECT_TRUE(insertLine(*file, raw("X")));
        EXPECT_EQ(filePosition(*file), 7);
        EXPECT_EQ(contents(), "ab\r\nX\r\ncd");
        EXPECT_TRUE(insertLine(*file, ByteText()));
        EXPECT_EQ(contents(), "ab\r\nX\r\n\r\ncd");
    }
    {
        const OpenedFile file(book("ab"), OpenMode::ReadWrite);
        seekToEnd(*file);
        EXPECT_TRUE(insertLine(*file, raw("\r\nX")));
        EXPECT_EQ(contents(), "ab\r\nX\r\n");
    }
}

// Bytes from 0x20 up hold neither NUL nor 0x1A, so readText(at) lands exactly on at. A count of 0
// leaves the handle at 0. The insert must leave the position at at plus the line's bytes and its
// CR LF.
TEST_F(TextFileTest, InsertLineInFilesLargerThanOneBlock) {
    // No stop bytes, so readText can move the position to any offset.
    std::mt19937 random(7);
    std::string original(10000, ' ');
    for (char& c : original) {
        c = static_cast<char>(0x20 + random() % 0xE0);
    }
    for (const std::int32_t at : {0, 1, 1808, 5000, 5904, 9999, 10000}) {
        SCOPED_TRACE("at " + std::to_string(at));
        const OpenedFile file(book(original), OpenMode::ReadWrite);
        readText(*file, at);
        ASSERT_EQ(filePosition(*file), at);
        EXPECT_TRUE(insertLine(*file, gbk("插入的一行")));
        const std::string line = std::string(gbk("插入的一行").bytes()) + "\r\n";
        EXPECT_EQ(filePosition(*file), at + static_cast<std::int32_t>(line.size()));
        std::string expected = original;
        expected.insert(static_cast<std::size_t>(at), line);
        EXPECT_EQ(contents(), expected);
    }
}

#ifndef _WIN32  // a file-size limit in a forked child
// Runs `insertLine` in a child process that may not let any file grow past
// `limit` bytes, as on a disk that fills up; true when it reported success.
bool insertLineWithFileSizeLimit(const ByteText& path, std::int32_t at, const ByteText& line,
                                 rlim_t limit) {
    // In the child, SIGXFSZ is ignored so that a write past the limit fails rather than killing
    // the process. Both soft and hard limits are set, and the child exits with 0 only if
    // insertLine reported success. The parent counts success only on a normal exit with status 0.
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        const rlimit fileSize{limit, limit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        const TextFile file = openFile(path, OpenMode::ReadWrite);
        readText(file, at);
        _exit(insertLine(file, line) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Inserting 插入 needs 4 bytes plus CR LF, that is 6. A limit of size + 3 cannot hold it, and at the
// start, middle and end the book must stay byte for byte as it was. Each round reuses the same
// file, so a failure that changed it would spoil the rounds after. At size + 6 the line fits
// exactly and is inserted at 0.
TEST_F(TextFileTest, InsertLineOnAFullDiskLeavesTheBookWhole) {
    std::string original;
    for (int i = 0; original.size() < 10000; ++i) {
        original += std::string(gbk("第" + std::to_string(i) + "行").bytes()) + "\r\n";
    }
    const ByteText path = book(original);
    for (const std::int32_t at : {0, 5000, static_cast<std::int32_t>(original.size())}) {
        SCOPED_TRACE("at " + std::to_string(at));
        EXPECT_FALSE(insertLineWithFileSizeLimit(path, at, gbk("插入"), original.size() + 3));
        EXPECT_EQ(contents(), original);
    }
    EXPECT_TRUE(insertLineWithFileSizeLimit(path, 0, gbk("插入"), original.size() + 6));
    EXPECT_EQ(contents(), std::string(gbk("插入").bytes()) + "\r\n" + original);
}
#endif

// Rewrite empties the file on opening. Modify overwrites from 0 without cutting ("ab" over
// "uvwxyz" gives "abwxyz"). Read and ReadWrite keep the text and start at 0.
TEST_F(TextFileTest, OpenModesOnExistingFiles) {
    {
        const OpenedFile file(book(std::string(100, 'x')), OpenMode::Rewrite);
        ASSERT_NE(*file, 0);
        EXPECT_EQ(contents(), "");  // emptied at once, before any write
    }
    {
        const OpenedFile file(book("uvwxyz"), OpenMode::Modify);
        EXPECT_TRUE(writeText(*file, raw("ab")));
        EXPECT_EQ(contents(), "abwxyz");
    }
    for (const OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite}) {
        const OpenedFile file(book("kept"), mode);
        ASSERT_NE(*file, 0);
        EXPECT_EQ(filePosition(*file), 0);
        EXPECT_EQ(contents(), "kept");
    }
}

// Read and ReadWrite refuse a missing file and create none. Rewrite and Modify create it empty,
// and it is removed after each round so that the next mode must create it again.
TEST_F(TextFileTest, OpenModesOnMissingFiles) {
    for (const OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite}) {
        const TextFile file = openFile(folder.codePagePath("missing.txt"), mode);
        EXPECT_EQ(file, 0);
        EXPECT_FALSE(std::filesystem::exists(folder.file("missing.txt")));
    }
    for (const OpenMode mode : {OpenMode::Rewrite, OpenMode::Modify}) {
        const OpenedFile file(folder.codePagePath("new.txt"), mode);
        ASSERT_NE(*file, 0);
        EXPECT_TRUE(std::filesystem::exists(folder.file("new.txt")));
        EXPECT_EQ(contents("new.txt"), "");
        std::filesystem::remove(folder.file("new.txt"));
    }
}

// A folder, a path through a missing folder, and an empty path are refused in every mode, and
// nothing is created or removed. static_cast<OpenMode>(2) is refused even on an existing file.
TEST_F(TextFileTest, RefusedOpensCreateNothing) {
    std::filesystem::create_directory(folder.file("folder"));
    for (const OpenMode mode :
         {OpenMode::Read, OpenMode::ReadWrite, OpenMode::Rewrite, OpenMode::Modify}) {
        EXPECT_EQ(openFile(folder.codePagePath("folder"), mode), 0);
        EXPECT_EQ(openFile(folder.codePagePath("no-such-folder/new.txt"), mode), 0);
        EXPECT_EQ(openFile(ByteText(), mode), 0);
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("folder")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("no-such-folder")));
    EXPECT_EQ(openFile(book("x"), static_cast<OpenMode>(2)), 0);
}

// why starts as Other, so a successful open must really write None. Refused opens give 0, and
// closeFile is called on those too.
TEST_F(TextFileTest, RefusedOpensSayWhy) {
    using platform::FileError;
    std::filesystem::create_directory(folder.file("folder"));
    const struct {
        ByteText path;
        FileError why;
    } cases[] = {
        {book("x"), FileError::None},
        {folder.codePagePath("missing.txt"), FileError::NotFound},
        {folder.codePagePath("folder"), FileError::IsFolder},
        {ByteText(), FileError::BadName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.bytes());
        FileError why = FileError::Other;
        const TextFile file = openFile(c.path, OpenMode::Read, why);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(file != 0, c.why == FileError::None);
        closeFile(file);
    }
}

// The identity matches through a "." step and through a hard link, differs for another file, and
// is empty for a missing one. A handle from platform::openFile reports the same identity as its
// path.
TEST_F(TextFileTest, FileIdentitySeesThroughOtherSpellingsAndLinks) {
    using platform::fileIdentity;
    const ByteText path = book("x", "书.txt");
    std::filesystem::create_hard_link(folder.file("书.txt"), folder.file("link.txt"));
    const ByteText other = book("x", "other.txt");
    const ByteText dotted = concatTexts(folder.codePagePath("."), gbk("/书.txt"));
    ASSERT_TRUE(fileIdentity(path));
    EXPECT_EQ(fileIdentity(path), fileIdentity(dotted));
    EXPECT_EQ(fileIdentity(path), fileIdentity(folder.codePagePath("link.txt")));
    EXPECT_NE(fileIdentity(path), fileIdentity(other));
    EXPECT_FALSE(fileIdentity(folder.codePagePath("missing.txt")));

    const auto opened =
        platform::openFile(path, platform::Access::ReadOnly, platform::Creation::MustExist);
    ASSERT_TRUE(opened.file);
    EXPECT_EQ(opened.file->identity(), fileIdentity(path));
}

// A 0 handle, a closed one, -1, and a number never handed out all act as no file. Reads are empty,
// writes and seeks fail, the position is -1, and both kinds of atEndOfFile are true. Closing one
// again is accepted, and the real file keeps "abc\n".
TEST_F(TextFileTest, HandlesNamingNoFileGiveTheirNoFileResults) {
    const TextFile closed = openFile(book("abc\n"), OpenMode::ReadWrite);
    ASSERT_NE(closed, 0);
    closeFile(closed);
    for (const TextFile file : {TextFile{0}, closed, TextFile{-1}, TextFile{987654}}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(readLine(file), ByteText());
        EXPECT_EQ(readText(file, 10), ByteText());
        EXPECT_FALSE(writeText(file, raw("x")));
        EXPECT_FALSE(insertLine(file, raw("x")));
        EXPECT_FALSE(seekToEnd(file));
        EXPECT_EQ(filePosition(file), -1);
        EXPECT_TRUE(atEndOfFile(file));
        EXPECT_TRUE(atEndOfFile(file, true));
        closeFile(file);
    }
    EXPECT_EQ(contents(), "abc\n");
}

// The two handles have separate positions: second is still at 0 after first reads a line. Second's
// write "ONE\nTWO" covers bytes 0 to 6, so first, at 4, next reads "TWO".
TEST_F(TextFileTest, HandlesKeepTheirOwnPositionsAndSeeEachOthersWrites) {
    const ByteText path = book("one\ntwo\n");
    const OpenedFile first(path, OpenMode::Read);
    const OpenedFile second(path, OpenMode::ReadWrite);
    ASSERT_NE(*first, *second);
    EXPECT_EQ(readLine(*first), raw("one"));
    EXPECT_EQ(filePosition(*second), 0);
    ASSERT_TRUE(writeText(*second, raw("ONE\nTWO")));
    EXPECT_EQ(readLine(*first), raw("TWO"));
}

// Written through the code-page path, the file found by its UTF-8 path holds the GBK bytes, and
// reading back gives the same text.
TEST_F(TextFileTest, NonAsciiPathsReachTheRealFile) {
    std::filesystem::create_directory(folder.file("第一卷"));
    // 乗 is 81 5C: its second byte is a backslash on Windows.
    const ByteText path = folder.codePagePath("第一卷/乗《书名》.txt");
    {
        const OpenedFile file(path, OpenMode::Rewrite);
        ASSERT_NE(*file, 0);
        ASSERT_TRUE(writeText(*file, gbk("正文")));
    }
    EXPECT_EQ(readAll(folder.file("第一卷/乗《书名》.txt")), gbk("正文").bytes());
    const OpenedFile file(path, OpenMode::Read);
    EXPECT_EQ(readLine(*file), gbk("正文"));
}

// After a refused open the folder is still empty, which shows no file was made under another name.
// renameFile to such a path fails as well.
TEST_F(TextFileTest, PathsOutsideTheCodePageAreRefused) {
    // No GB18030 sequence: it must not become some other file's name.
    const ByteText path = concatTexts(folder.codePagePath(""), raw("\x81\x20.txt"));
    EXPECT_EQ(openFile(path, OpenMode::Rewrite), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_FALSE(renameFile(book("x"), path));
}

// An existing target is never replaced and both files keep their text. Renaming a file to itself
// succeeds and changes nothing, and a missing source fails without making the target.
TEST_F(TextFileTest, RenameNeverReplaces) {
    const ByteText first = book("first", "甲.txt");
    const ByteText second = book("second", "乙.txt");
    EXPECT_FALSE(renameFile(first, second));
    EXPECT_EQ(contents("甲.txt"), "first");
    EXPECT_EQ(contents("乙.txt"), "second");

    EXPECT_TRUE(renameFile(first, first));
    EXPECT_EQ(contents("甲.txt"), "first");

    EXPECT_FALSE(renameFile(folder.codePagePath("missing.txt"), folder.codePagePath("丙.txt")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("丙.txt")));
}

// A file moves into another folder and the old name goes. A target inside a missing folder fails.
TEST_F(TextFileTest, RenameMovesTheFile) {
    std::filesystem::create_directory(folder.file("书"));
    const ByteText from = book("text", "旧名.txt");
    EXPECT_TRUE(renameFile(from, folder.codePagePath("书/新名.txt")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("旧名.txt")));
    EXPECT_EQ(contents("书/新名.txt"), "text");
    EXPECT_FALSE(
        renameFile(folder.codePagePath("书/新名.txt"), folder.codePagePath("无/新名.txt")));
}

// On Windows the folder must hold the test program and be absolute. Elsewhere it must equal the
// folder of /proc/self/exe converted to the code page. Neither ends in a separator.
TEST(ProgramDirectory, IsTheFolderOfTheRunningProgram) {
#ifdef _WIN32
    const auto folder = std::filesystem::u8path(*codePageToUtf8(programDirectory()));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "juanzhi_core_tests.exe"));
    EXPECT_TRUE(folder.is_absolute());
    EXPECT_NE(programDirectory().bytes().back(), '\\');
#else
    const auto program = std::filesystem::read_symlink("/proc/self/exe");
    const ByteText expected = *utf8ToCodePage(program.parent_path().string());
    EXPECT_EQ(programDirectory(), expected);
    EXPECT_NE(programDirectory().bytes().back(), '/');
#endif
}

}  // namespace
}  // namespace juanzhi
