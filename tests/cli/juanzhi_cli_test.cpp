// Runs the built program on books in temporary folders, as a script would.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/help_text.h"
#include "platform/platform.h"
#include "support/encoded.h"
#include "support/gbk.h"
#include "support/temp_folder.h"

namespace juanzhi {
namespace {

using test::gbkBytes;
using test::namesIn;
using test::readAll;
using test::TempFolder;

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

#ifdef _WIN32
// The separator in the paths the program prints.
const std::string Sep = "\\";

std::wstring wide(const std::string& utf8) {
    std::wstring units(utf8.size(), L'\0');
    units.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), units.data(),
                            static_cast<int>(units.size()))));
    return units;
}

// An argument as the C runtime's and CommandLineToArgvW's reading gives it
// back: quoted, with the backslashes before a quote doubled.
std::wstring quoted(const std::wstring& argument) {
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t unit : argument) {
        if (unit == L'\\') {
            ++backslashes;
            continue;
        }
        result.append(unit == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        result.push_back(unit);
    }
    result.append(backslashes * 2, L'\\');
    return result + L"\"";
}

// juanzhi-cli.exe stands beside the tests.
std::wstring programPath() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return (std::filesystem::path(path).parent_path() / L"juanzhi-cli.exe").wstring();
}

// Runs juanzhi-cli with `arguments` (UTF-8, handed over in UTF-16 as
// Windows does) in `folder`; its output goes to files, so the folder holds
// only what the program left there.
ProgramRun runCli(const TempFolder& folder, const std::vector<std::string>& arguments) {
    const TempFolder outputs;
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto output = [&](const char* name) {
        return CreateFileW(outputs.file(name).wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                           &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const HANDLE out = output("out");
    const HANDLE err = output("err");
    const std::wstring program = programPath();
    std::wstring commandLine = quoted(program);
    for (const std::string& argument : arguments) {
        commandLine += L" " + quoted(wide(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    int exitCode = -1;
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW, nullptr, folder.path().wstring().c_str(), &startup,
                       &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) {
            exitCode = static_cast<int>(code);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    return {exitCode, readAll(outputs.file("out")), readAll(outputs.file("err"))};
}
#else
const std::string Sep = "/";

// Runs juanzhi-cli with `arguments` in `folder`; its output is kept apart,
// so the folder holds only what the program left there.
// A file-size limit, when given, holds for the program alone; so does
// what `beforeStart` does to the child (to its standard streams, say).
ProgramRun runCli(const TempFolder& folder, const std::vector<std::string>& arguments,
                  std::optional<rlim_t> fileSizeLimit = std::nullopt,
                  const std::function<void()>& beforeStart = {}) {
    const TempFolder outputs;
    const auto outPath = outputs.file("out");
    const auto errPath = outputs.file("err");
    std::vector<char*> argv{const_cast<char*>(JUANZHI_CLI)};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
            ::dup2(err, STDERR_FILENO) < 0 || ::chdir(folder.path().c_str()) != 0) {
            ::_exit(127);
        }
        if (fileSizeLimit) {
            const rlimit limit{*fileSizeLimit, *fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (beforeStart) {
            beforeStart();
        }
        ::execv(JUANZHI_CLI, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(outPath), readAll(errPath)};
}

#endif

const std::string TitledBook = gbkBytes("《风雪夜归人》作者：某人\r\n第一章 雪夜\r\n") +
                               std::string(80, 'a') + gbkBytes("\r\n第二章 归人\r\n") +
                               std::string(80, 'b') + "\r\n";

TEST(JuanzhiCli, RenamesToTheTitlesAndReportsTheRest) {
    const TempFolder folder;
    folder.write("a.txt", TitledBook);
    folder.write("无题.txt", "\r\nno title here\r\n");

    const ProgramRun run = runCli(folder, {"rename", "a.txt", "无题.txt", "gone.txt"});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "a.txt → 风雪夜归人.txt\n");
    EXPECT_EQ(run.err, "无题.txt: 第一行中找不到书名\ngone.txt: 文件不存在\n");
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"无题.txt", "风雪夜归人.txt"}));
    EXPECT_EQ(readAll(folder.file("风雪夜归人.txt")), TitledBook);
}

#ifdef _WIN32
TEST(JuanzhiCli, ChineseArgumentsArriveWholeWhateverTheAnsiCodePage) {
    // main() gets its arguments in the ANSI code page, which need not hold
    // Chinese (under Wine it follows the locale); they are read in UTF-16.
    const TempFolder folder;
    folder.write("下载·一.txt", TitledBook);

    const ProgramRun run = runCli(folder, {"rename", "下载·一.txt"});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "下载·一.txt → 风雪夜归人.txt\n");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"风雪夜归人.txt"});
}
#endif

TEST(JuanzhiCli, MergesInTheOrderGiven) {
    const TempFolder folder;
    folder.write("一.txt", gbkBytes("甲本正文"));
    folder.write("二.txt", gbkBytes("乙本正文\r\n"));

    const ProgramRun run = runCli(folder, {"merge", "-o", "全集.txt", "二.txt", "一.txt"});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "二.txt → 全集.txt\n一.txt → 全集.txt\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readAll(folder.file("全集.txt")), gbkBytes("乙本正文\r\n\r\n甲本正文\r\n"));

    // A book listed twice goes in once, and the report says so.
    const ProgramRun twice =
        runCli(folder, {"merge", "-o", "两次.txt", "一.txt", "二.txt", "一.txt"});
    EXPECT_EQ(twice.exitCode, 0);
    EXPECT_EQ(twice.out, "一.txt → 两次.txt\n二.txt → 两次.txt\n一.txt: 重复列出，只处理一次\n");
    EXPECT_EQ(readAll(folder.file("两次.txt")), gbkBytes("甲本正文\r\n乙本正文\r\n\r\n"));
}

TEST(JuanzhiCli, SplitsUnderTheTitleOrTheNameGiven) {
    const TempFolder folder;
    folder.write("book.txt", TitledBook);
    std::filesystem::create_directory(folder.file("卷"));

    const ProgramRun byTitle = runCli(folder, {"split", "--out", "卷", "book.txt"});
    EXPECT_EQ(byTitle.exitCode, 0);
    EXPECT_EQ(byTitle.out, "book.txt → 2 个文件: 卷" + Sep + "风雪夜归人_1.txt … 卷" + Sep +
                               "风雪夜归人_2.txt\n");
    EXPECT_EQ(
        readAll(folder.file("卷/风雪夜归人_1.txt")) + readAll(folder.file("卷/风雪夜归人_2.txt")),
        TitledBook);

    const ProgramRun named = runCli(folder, {"split", "--prefix", "--name", "夜", "book.txt"});
    EXPECT_EQ(named.exitCode, 0);
    EXPECT_EQ(named.out, "book.txt → 2 个文件: 1_夜.txt … 2_夜.txt\n");
    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{"1_夜.txt", "2_夜.txt", "book.txt", "卷"}));

    // A book whose first line names nothing names its pieces by its file
    // name, and says so.
    const std::string body = "\r\n" + std::string(80, 'x') + "\r\n";
    folder.write("无题.TXT", gbkBytes("\r\n" + body + "第一章" + body));
    const ProgramRun untitled = runCli(folder, {"split", "无题.TXT"});
    EXPECT_EQ(untitled.exitCode, 0) << untitled.err;
    EXPECT_EQ(untitled.out,
              "第一行没有书名，文件按书的文件名命名：无题\n无题.TXT → 2 个文件: "
              "无题_1.txt … 无题_2.txt\n");
    folder.write("prose.txt", gbkBytes("　　天色已晚，少年入山。" + body + "第一章" + body));
    const ProgramRun prose = runCli(folder, {"split", "--list", "prose.txt"});
    EXPECT_EQ(prose.exitCode, 0) << prose.err;
    EXPECT_TRUE(prose.out.starts_with("第一行没有书名，文件按书的文件名命名：prose\n"))
        << prose.out;
    EXPECT_NE(prose.out.find("prose_2.txt"), std::string::npos) << prose.out;
    // A GBK title over a Big5 book would name the pieces in wrong characters.
    folder.write("b5.txt", testing::encoded(Charset::Gbk, "《雪中悍刀行》") +
                               testing::encoded(Charset::Big5,
                                                "\r\n　　少年背著劍，走進了風雪裡。天色已晚，"
                                                "山路難行，他卻不肯停下。\r\n第一章" +
                                                    body + "第二章" + body));
    const ProgramRun otherCode = runCli(folder, {"split", "--list", "b5.txt"});
    EXPECT_EQ(otherCode.exitCode, 0) << otherCode.err;
    EXPECT_TRUE(otherCode.out.starts_with("第一行与全书的编码不同，文件按书的文件名命名：b5\n"))
        << otherCode.out;
    for (const char* piece : {"无题_1.txt", "无题_2.txt"}) {
        std::filesystem::remove(folder.file(piece));
    }

    // Again over the same pieces: refused, each named, unless --overwrite;
    // a piece of an earlier split that this one does not replace is named,
    // and removed with --remove-old.
    folder.write("3_夜.txt", "an earlier split's third piece");
    const ProgramRun again = runCli(folder, {"split", "--prefix", "--name", "夜", "book.txt"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err,
              "1_夜.txt: 已有同名的文件，未分割\n2_夜.txt: 已有同名的文件，未分割\n"
              "juanzhi-cli: 要替换这些文件，请加 --overwrite\n");
    const ProgramRun over =
        runCli(folder, {"split", "--prefix", "--name", "夜", "--overwrite", "book.txt"});
    EXPECT_EQ(over.exitCode, 0);
    EXPECT_EQ(
        over.err,
        "juanzhi-cli: 3_夜.txt: 先前分割留下的文件，这次没有覆盖（加 --remove-old 可一并删除）\n");
    const ProgramRun cleared = runCli(
        folder, {"split", "--prefix", "--name", "夜", "--overwrite", "--remove-old", "book.txt"});
    EXPECT_EQ(cleared.exitCode, 0);
    EXPECT_EQ(cleared.out,
              "book.txt → 2 个文件: 1_夜.txt … 2_夜.txt\n3_夜.txt: 已删除（先前分割留下的）\n");
    EXPECT_FALSE(std::filesystem::exists(folder.file("3_夜.txt")));
}

// The preview lists what a split would do and writes nothing; the rule,
// the pattern and the grouping reach the split.
TEST(JuanzhiCli, PreviewsASplitAndCutsByTheRuleChosen) {
    const TempFolder folder;
    std::string text = "《雪中行》\r\n";
    const std::string body = "　　天色已晚，少年入山。山中有一老人，名叫白石。\r\n";
    for (const char* heading :
         {"第一回 出发", "第一回就写得很好，我很喜欢。", "第二回 入山", "第四回 下山"}) {
        text += std::string(heading) + "\r\n" + body + body;
    }
    folder.write("book.txt", gbkBytes(text));

    const ProgramRun list = runCli(folder, {"split", "--list", "--rule", "auto", "book.txt"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    for (const std::string expected :
         {"规则：章节回（自动选出", "选了“章节回”",
          "第 5 行：第一回就写得很好，我很喜欢。（以句号等结尾，像句子）",
          "第 11 行：第 2 章之后是第 4 章：第四回 下山", "将写出 3 个文件：", "雪中行_3.txt"}) {
        EXPECT_NE(list.out.find(expected), std::string::npos) << expected << "\n" << list.out;
    }
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"book.txt"});

    const ProgramRun cut =
        runCli(folder, {"split", "--pattern", "^第(.)回 ", "--chapters", "2", "--pad", "book.txt"});
    EXPECT_EQ(cut.exitCode, 0) << cut.err;
    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{"book.txt", "雪中行_1.txt", "雪中行_2.txt"}));
    EXPECT_EQ(readAll(folder.file("雪中行_1.txt")) + readAll(folder.file("雪中行_2.txt")),
              gbkBytes(text));

    // The preview refuses what the split would refuse, and writes nothing.
    std::filesystem::create_directory(folder.file("夜_2.txt"));
    folder.write("书_2.txt", gbkBytes(text));
    for (const std::vector<std::string>& refused :
         {std::vector<std::string>{"split", "--list", "--name", "书", "--rule", "auto", "书_2.txt"},
          {"split", "--list", "--name", "..", "book.txt"},
          {"split", "--list", "--name", "夜", "--rule", "auto", "book.txt"}}) {
        const ProgramRun run = runCli(folder, refused);
        EXPECT_EQ(run.exitCode, 1) << refused[3];
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    std::filesystem::remove(folder.file("夜_2.txt"));
    std::filesystem::remove(folder.file("书_2.txt"));

    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"split", "--pattern", "(第", "book.txt"},
          {"split", "--rule", "chapter", "book.txt"},
          {"split", "--chapters", "2", "--size", "10", "book.txt"},
          {"split", "--chapters", "0", "book.txt"},
          {"split", "--chapters", "", "book.txt"},
          {"split", "--chapters", "-3", "book.txt"},
          {"split", "--chapters", "0x10", "book.txt"},
          {"split", "--chapters", "99999999999999999999", "book.txt"},
          {"split", "--size", "1e3", "book.txt"},
          {"split", "--size", "", "book.txt"},
          {"split", "--rule", "", "book.txt"}}) {
        const ProgramRun run = runCli(folder, wrong);
        EXPECT_EQ(run.exitCode, 2) << wrong[1] << " " << wrong[2];
        EXPECT_FALSE(run.err.empty()) << wrong[1] << " " << wrong[2];
    }
    // A value is shown on one line, whatever it holds.
    for (const char* option : {"--rule", "--chapters", "--size"}) {
        const ProgramRun run = runCli(folder, {"split", option, "1\n\x1b[2J", "book.txt"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("1\\n\\x1b[2J"), std::string::npos) << run.err;
    }
    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{"book.txt", "雪中行_1.txt", "雪中行_2.txt"}));
}

#ifndef _WIN32  // hard links made by the test
TEST(JuanzhiCli, ASecondNameOfAChangedBookIsAFailureNotARepeat) {
    const TempFolder folder;
    folder.write("a.txt", gbkBytes("风雪夜归人\r\n"));
    std::filesystem::create_hard_link(folder.file("a.txt"), folder.file("b.txt"));
    std::filesystem::create_symlink("a.txt", folder.file("c.txt"));

    const ProgramRun run =
        runCli(folder, {"replace", "--search", "风雪", "--with", "晴", "a.txt", "b.txt", "c.txt"});

    // b.txt kept the old text, and says so; the link c.txt shows the change.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(readAll(folder.file("b.txt")), gbkBytes("风雪夜归人\r\n"));
    EXPECT_EQ(readAll(folder.file("c.txt")), gbkBytes("晴夜归人\r\n"));
    EXPECT_NE(run.err.find("b.txt: 与前面列出的书是同一个文件的另一个名字"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("b.txt"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("c.txt"), std::string::npos) << run.out;
}
#endif

TEST(JuanzhiCli, ReplacesTypedTextInTheBooksCodePage) {
    const TempFolder folder;
    folder.write("a.txt", gbkBytes("风雪\r\n夜归人，风雪\r\n夜"));
    folder.write("b.txt", gbkBytes("无关"));
    folder.write("c.txt", testing::encoded(Charset::Utf8, "风雪\r\n夜归人"));
    folder.write("d.txt", testing::encoded(Charset::Big5, "風雪\r\n夜歸人，門外風雪正緊"));

    // A text of two lines matches across a book's CR LF; each book gets the
    // texts in its own encoding, and one that cannot hold them is left alone.
    const ProgramRun run = runCli(folder, {"replace", "--search", "风雪\n夜", "--with", "晴",
                                           "a.txt", "b.txt", "gone.txt", "c.txt", "d.txt"});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out,
              "a.txt: 已改动，替换 2 处\nb.txt: 无改动\nc.txt [UTF-8]: 已改动，替换 1 处\n");
    EXPECT_EQ(run.err,
              "gone.txt: 文件不存在\nd.txt [Big5]: 输入的文字无法用这本书的编码表示，未改动\n");
    EXPECT_EQ(readAll(folder.file("a.txt")), gbkBytes("晴归人，晴"));
    EXPECT_EQ(readAll(folder.file("b.txt")), gbkBytes("无关"));
    EXPECT_EQ(readAll(folder.file("c.txt")), testing::encoded(Charset::Utf8, "晴归人"));
    EXPECT_EQ(readAll(folder.file("d.txt")),
              testing::encoded(Charset::Big5, "風雪\r\n夜歸人，門外風雪正緊"));
}

TEST(JuanzhiCli, SaysEachBooksEncodingAndConvertsBooksIntoOne) {
    const TempFolder folder;
    folder.write("gbk.txt", gbkBytes("《雪中行》作者：某人\r\n第一章 天色已晚，少年入山。"));
    folder.write("utf8.txt", "\xEF\xBB\xBF" + testing::encoded(Charset::Utf8, "《雪中行》"));
    folder.write("utf16.txt", testing::encoded(Charset::Utf16Le, "《雪中行》\r\n第一章\r\n"));
    folder.write("ascii.txt", "Snow Road\r\n");
    folder.write("data.bin", std::string("\x7F"
                                         "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
                                         16));

    const ProgramRun detected =
        runCli(folder, {"detect", "gbk.txt", "utf8.txt", "utf16.txt", "ascii.txt", "data.bin"});
    EXPECT_EQ(detected.exitCode, 0);
    EXPECT_EQ(detected.out,
              "gbk.txt: GBK，很可能；读了全书 49 B\n"
              "utf8.txt: UTF-8（带 BOM），确定（有字节顺序标记）；读了全书 18 B\n"
              "utf16.txt: UTF-16LE（无 BOM），确定；读了全书 24 B\n"
              "ascii.txt: GBK，默认（看不出别的编码）；读了全书 11 B\n"
              "data.bin: 编码无法识别：不是文本；读了全书 16 B\n");

    const ProgramRun converted =
        runCli(folder, {"convert", "--to", "utf-8", "gbk.txt", "utf16.txt", "ascii.txt"});
    EXPECT_EQ(converted.exitCode, 0);
    EXPECT_EQ(converted.out,
              "gbk.txt: GBK → UTF-8\nutf16.txt: UTF-16LE（无 BOM） → UTF-8\n"
              "ascii.txt: 已是 UTF-8\n");
    EXPECT_EQ(readAll(folder.file("utf16.txt")),
              testing::encoded(Charset::Utf8, "《雪中行》\r\n第一章\r\n"));

    const ProgramRun unknown = runCli(folder, {"convert", "--to", "latin-1", "gbk.txt"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("没有这种编码：latin-1"), std::string::npos);
    // An empty name (an unset variable) names no encoding, in any option.
    const std::string before = readAll(folder.file("gbk.txt"));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"convert", "--to", "", "gbk.txt"},
          std::vector<std::string>{"insert", "--from", "", "--text", "x", "gbk.txt"},
          std::vector<std::string>{"merge", "--encoding", "", "-o", "m.txt", "gbk.txt"}}) {
        const ProgramRun empty = runCli(folder, arguments);
        EXPECT_EQ(empty.exitCode, 2) << arguments.front();
        EXPECT_NE(empty.err.find("编码名是空的"), std::string::npos) << empty.err;
    }
    EXPECT_EQ(readAll(folder.file("gbk.txt")), before);
    EXPECT_FALSE(std::filesystem::exists(folder.file("m.txt")));
}

// A short text that reads as well in two encodings: detect and every job
// say the same, name both, and the book is left alone until the reader
// names its encoding.
TEST(JuanzhiCli, AnUnsureEncodingIsNamedAndNothingIsWrittenUntilTheReaderNamesIt) {
    const TempFolder folder;
    const std::string title = gbkBytes("籌筆驛");
    folder.write("a.txt", title);
    const std::string unsure = "编码不确定（像 Big5，也可能是 GBK），未改动；请指明编码";

    const ProgramRun detected = runCli(folder, {"detect", "a.txt"});
    EXPECT_EQ(detected.out, "a.txt: " + unsure + "；读了全书 6 B\n");
    const ProgramRun inserted = runCli(folder, {"insert", "--text", "记", "a.txt"});
    EXPECT_EQ(inserted.exitCode, 1);
    EXPECT_EQ(inserted.err, "a.txt: " + unsure + "\n");
    EXPECT_EQ(readAll(folder.file("a.txt")), title);

    const ProgramRun named = runCli(folder, {"insert", "--from", "gbk", "--text", "记", "a.txt"});
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(readAll(folder.file("a.txt")), title + gbkBytes("\r\n记\r\n"));
}

TEST(JuanzhiCli, InsertsAtThePlacesAsked) {
    struct Case {
        std::vector<std::string> places;
        std::string expected;
    };
    // The book has no final line break, so the end line follows "body" at once.
    const std::string line = gbkBytes("插入") + "\r\n";
    const std::vector<Case> cases{
        {{}, "title\r\nbody\r\n" + line},
        {{"--end"}, "title\r\nbody\r\n" + line},
        {{"--second-line"}, "title\r\n" + line + "body"},
        {{"--second-line", "--end"}, "title\r\n" + line + "body\r\n" + line},
    };
    for (const Case& c : cases) {
        const TempFolder folder;
        folder.write("a.txt", "title\r\nbody");
        std::vector<std::string> arguments{"insert", "--text", "插入"};
        arguments.insert(arguments.end(), c.places.begin(), c.places.end());
        arguments.push_back("a.txt");

        const ProgramRun run = runCli(folder, arguments);

        SCOPED_TRACE(::testing::PrintToString(c.places));
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "a.txt: 已插入\n");
        EXPECT_EQ(readAll(folder.file("a.txt")), c.expected);
    }
}

// Where the bytes cannot tell, the user says what a book is in; a book
// whose bytes do not fit what was said is left alone.
TEST(JuanzhiCli, TakesTheEncodingTheUserNames) {
    const TempFolder folder;
    const std::string utf16 = testing::encoded(Charset::Utf16Le, "雪中行");
    folder.write("短.txt", utf16);
    folder.write("gbk.txt", gbkBytes("风雪\r\n"));

    const ProgramRun unsure = runCli(folder, {"insert", "--text", "完", "短.txt"});
    EXPECT_EQ(unsure.exitCode, 1);
    EXPECT_EQ(unsure.err, "短.txt: 文字太少，看不出编码，未改动\n");
    EXPECT_TRUE(readAll(folder.file("短.txt")) == utf16);

    const ProgramRun told =
        runCli(folder, {"insert", "--from", "utf-16le-nobom", "--text", "完", "短.txt"});
    EXPECT_EQ(told.exitCode, 0);
    EXPECT_EQ(told.out, "短.txt [UTF-16LE（无 BOM）]: 已插入\n");
    EXPECT_TRUE(readAll(folder.file("短.txt")) ==
                testing::encoded(Charset::Utf16Le, "雪中行\r\n完\r\n"));

    const ProgramRun wrong =
        runCli(folder, {"replace", "--from", "utf-8", "--search", "风", "--with", "雨", "gbk.txt"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.err.find("gbk.txt [UTF-8]: 书中有不合其编码的字节"), std::string::npos)
        << wrong.err;
    EXPECT_TRUE(readAll(folder.file("gbk.txt")) == gbkBytes("风雪\r\n"));

    // UTF-8 text of whole characters fits UTF-16 byte for byte, and would be
    // garbled in it: what the bytes settle, a name does not overrule.
    const std::string utf8 = testing::encoded(Charset::Utf8, "风雪夜归\r\n");
    folder.write("utf8.txt", utf8);
    for (const char* name : {"utf-16le-nobom", "gbk", "big5"}) {
        const ProgramRun overruled =
            runCli(folder, {"insert", "--from", name, "--text", "完", "utf8.txt"});
        EXPECT_EQ(overruled.exitCode, 1) << name;
        EXPECT_NE(overruled.err.find("utf8.txt: 书的编码是 UTF-8，不是指定的 "), std::string::npos)
            << overruled.err;
    }
    EXPECT_TRUE(readAll(folder.file("utf8.txt")) == utf8);

    const ProgramRun unknown = runCli(folder, {"rename", "--from", "latin-1", "gbk.txt"});
    EXPECT_EQ(unknown.exitCode, 2);
}

// A text longer than a command line holds comes from a file: UTF-8, its
// mark and final line break not part of it.
TEST(JuanzhiCli, SaysWhenTheNamedEncodingIsNotTheOneTheBytesShow) {
    const TempFolder folder;
    const std::string text =
        "雪中行\r\n　　天色已晚，少年入山。山中有一老人，名叫白石。他說道，你來了。\r\n";
    folder.write("g.txt", testing::encoded(Charset::Gbk, text));
    folder.write("b.txt", testing::encoded(Charset::Big5, text));

    const ProgramRun nothing = runCli(
        folder, {"replace", "--from", "big5", "--search", "入山", "--with", "下山", "g.txt"});
    EXPECT_NE(nothing.out.find("无改动（指定为 Big5，但它像 GBK）"), std::string::npos)
        << nothing.out;
    // The reader's word is taken, and the line says what the bytes say.
    const ProgramRun renamed = runCli(folder, {"rename", "--from", "gbk", "b.txt"});
    EXPECT_EQ(renamed.exitCode, 0);
    EXPECT_NE(renamed.out.find("（指定为 GBK，但它像 Big5）"), std::string::npos) << renamed.out;
    // Named as the bytes show it, nothing more is said.
    const ProgramRun agreed = runCli(folder, {"rename", "--from", "gbk", "g.txt"});
    EXPECT_EQ(agreed.out, "g.txt → 雪中行.txt\n");
}

TEST(JuanzhiCli, TakesLongTextsFromFiles) {
    const TempFolder folder;
    const TempFolder texts;
    std::string longText;
    for (int i = 0; i < 40000; ++i) {
        longText += "风雪";
    }
    texts.write("search.txt", "\xEF\xBB\xBF雪\n");
    texts.write("with.txt", longText + "\r\n");
    folder.write("a.txt", gbkBytes("风雪夜归人\r\n"));
    const std::string replaced = gbkBytes("风" + longText + "夜归人\r\n");

    const ProgramRun run =
        runCli(folder, {"replace", "--search-file", texts.file("search.txt").string(),
                        "--with-file", texts.file("with.txt").string(), "a.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(readAll(folder.file("a.txt")) == replaced);

    const ProgramRun both =
        runCli(folder, {"replace", "--search", "雪", "--search-file",
                        texts.file("search.txt").string(), "--with", "", "a.txt"});
    EXPECT_EQ(both.exitCode, 2);
    const ProgramRun missing = runCli(folder, {"insert", "--text-file", "nowhere.txt", "a.txt"});
    EXPECT_EQ(missing.exitCode, 2);
    // An empty name (an unset variable) is no file, never an empty text.
    const ProgramRun unset =
        runCli(folder, {"replace", "--search", "风", "--with-file", "", "a.txt"});
    EXPECT_EQ(unset.exitCode, 2);
    // A file that is no UTF-8 is blamed on the file, not on a typed text.
    texts.write("latin1.txt", "caf\xE9\n");
    const ProgramRun notUtf8 =
        runCli(folder, {"insert", "--text-file", texts.file("latin1.txt").string(), "a.txt"});
    EXPECT_EQ(notUtf8.exitCode, 2);
    EXPECT_NE(notUtf8.err.find("--text-file 的文件不是有效的 UTF-8"), std::string::npos)
        << notUtf8.err;
    // Nor does a name given on the command line break the error's line.
    const ProgramRun badName =
        runCli(folder, {"insert", "--from", "gb\nk\x1B[2J", "--text", "完", "a.txt"});
    EXPECT_EQ(badName.exitCode, 2);
    EXPECT_NE(badName.err.find("没有这种编码：gb\\nk\\x1b[2J（"), std::string::npos) << badName.err;
    EXPECT_TRUE(readAll(folder.file("a.txt")) == replaced);
}

TEST(JuanzhiCli, HelpsWithEachSubcommand) {
    const TempFolder folder;
    for (const std::string command : {"rename", "merge", "split", "replace", "insert"}) {
        const ProgramRun run = runCli(folder, {command, "--help"});
        EXPECT_EQ(run.exitCode, 0) << command;
        EXPECT_NE(run.out.find("用法: juanzhi-cli " + command), std::string::npos) << run.out;
        // A book is a file, and its place in the help says so.
        EXPECT_NE(run.out.find("FILE 文件"), std::string::npos) << run.out;
        // On an 80-column terminal every description starts in one column
        // and no line runs over.
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(juanzhi::cli::terminalColumns(line), 80u) << line;
            if (line.starts_with("  -") || line.starts_with("  FILE")) {
                const std::size_t gap = line.find("  ", 2);
                ASSERT_NE(gap, std::string::npos) << line;
                const std::size_t text = line.find_first_not_of(' ', gap);
                EXPECT_EQ(juanzhi::cli::terminalColumns(line.substr(0, text)), 26u) << line;
            }
        }
    }
    const ProgramRun version = runCli(folder, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.starts_with("juanzhi-cli ")) << version.out;
    // A mistyped command is named as such, not taken for a missing one.
    const ProgramRun unknown = runCli(folder, {"renmae", "a.txt"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.starts_with("juanzhi-cli: 没有这个命令：renmae")) << unknown.err;
}

TEST(JuanzhiCli, WrongUsageTouchesNothing) {
    const std::vector<std::vector<std::string>> usages{
        {},
        {"shuffle", "a.txt"},
        {"rename"},
        {"rename", "--fast", "a.txt"},
        {"merge", "a.txt"},
        {"split", "a.txt", "a.txt"},
        {"split", "--out", "missing", "a.txt"},
        {"split", "--out", "a.txt", "a.txt"},  // a file, not a folder
        {"replace", "--with", "x", "a.txt"},
        {"replace", "--search", "", "--with", "x", "a.txt"},
        {"insert", "a.txt"},
    };
    for (const auto& usage : usages) {
        const TempFolder folder;
        folder.write("a.txt", TitledBook);

        const ProgramRun run = runCli(folder, usage);

        SCOPED_TRACE(::testing::PrintToString(usage));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("juanzhi-cli: ", 0), 0u) << run.err;
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"a.txt"});
        EXPECT_EQ(readAll(folder.file("a.txt")), TitledBook);
    }
}

#ifndef _WIN32  // control characters in a name
TEST(JuanzhiCli, TakesFileNamesExactlyAsGiven) {
    const TempFolder folder;
    folder.write("a\r\nb.txt", gbkBytes("雪中行\r\n"));
    folder.write("ab.txt", "another book\r\n");
    std::filesystem::create_directory(folder.file("卷一.txt"));

    const ProgramRun run = runCli(folder, {"rename", "a\r\nb.txt", "卷一.txt"});

    EXPECT_EQ(run.exitCode, 1);
    // Shown escaped: one line a book, whatever its name holds.
    EXPECT_EQ(run.out, "a\\r\\nb.txt → 雪中行.txt\n");
    // Nor may a name show reversed.
    folder.write("h\u202Etxt.exe", "\r\n");
    const ProgramRun reversed = runCli(folder, {"detect", "h\u202Etxt.exe"});
    EXPECT_EQ(reversed.out.substr(0, 14), "h\\u202etxt.exe");
    // Nor may a C1 control (CSI) reach the terminal.
    folder.write("c\u009B2J.txt", "\r\n");
    const ProgramRun control = runCli(folder, {"detect", "c\u009B2J.txt"});
    EXPECT_EQ(control.out.substr(0, 13), "c\\u009b2J.txt");
    EXPECT_EQ(run.err, "卷一.txt: 这是文件夹，不是文件\n");
    EXPECT_EQ(readAll(folder.file("ab.txt")), "another book\r\n");
}
#endif

#ifndef _WIN32  // a file-size limit in a forked child
TEST(JuanzhiCli, AFileSizeLimitIsAReportedFailureThatLeavesNothingBehind) {
    const TempFolder folder;
    const std::string book = std::string(200000, 'a') + gbkBytes("雪");
    folder.write("a.txt", book);

    const ProgramRun run =
        runCli(folder, {"replace", "--search", "雪", "--with", "风", "a.txt"}, rlim_t{100000});

    EXPECT_EQ(run.exitCode, 1);
    // Named as the limit it is, with the system's own words for it.
    EXPECT_EQ(run.err,
              "a.txt: 文件超过了文件系统允许的大小（" + platform::systemWords(EFBIG) + "）\n");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(readAll(folder.file("a.txt")) == book);
}
#endif

#ifndef _WIN32  // descriptors closed in a forked child
// Started with a standard stream closed, the program must not let a book
// take its descriptor: the report would be written into the book.
TEST(JuanzhiCli, AClosedStandardStreamNeverTakesABook) {
    const TempFolder folder;
    const std::string withNul = "a\r\n" + std::string(1, '\0') + "b\r\n";
    const std::string inUtf8 = "\xE9\x9B\xAA\r\n";  // 雪
    struct Case {
        const char* name;
        int closed;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"a failure on a closed standard error",
         STDERR_FILENO,
         {"insert", "--text", "尾", "nul.txt"}},
        {"books done on a closed standard output",
         STDOUT_FILENO,
         {"convert", "--to", "gbk", "u1.txt", "u2.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("nul.txt", withNul);
        folder.write("u1.txt", inUtf8);
        folder.write("u2.txt", inUtf8);
        const ProgramRun run =
            runCli(folder, c.arguments, std::nullopt, [closed = c.closed] { ::close(closed); });
        EXPECT_TRUE(readAll(folder.file("nul.txt")) == withNul);
        if (c.closed == STDOUT_FILENO) {
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_TRUE(readAll(folder.file("u1.txt")) == gbkBytes("雪\r\n"));
            EXPECT_TRUE(readAll(folder.file("u2.txt")) == gbkBytes("雪\r\n"));
        } else {
            EXPECT_EQ(run.exitCode, 1);
        }
    }
}

// A report that cannot be written is no success: the run stops at a book,
// each book whole, says so where it still can and ends with its own code.
TEST(JuanzhiCli, ALostReportStopsTheRunAtABookAndIsNoSuccess) {
    const TempFolder folder;
    constexpr int Books = 3000;  // more lines than a pipe holds
    std::vector<std::string> arguments{"replace", "--search", "雪", "--with", "风"};
    for (int i = 0; i < Books; ++i) {
        const std::string name = "b" + std::to_string(i) + ".txt";
        folder.write(name, gbkBytes("风雪夜归人\r\n"));
        arguments.push_back(name);
    }
    const auto changedBooks = [&] {
        int changed = 0;
        for (int i = 0; i < Books; ++i) {
            const std::string text = readAll(folder.file("b" + std::to_string(i) + ".txt"));
            EXPECT_TRUE(text == gbkBytes("风雪夜归人\r\n") || text == gbkBytes("风风夜归人\r\n"));
            changed += text == gbkBytes("风风夜归人\r\n") ? 1 : 0;
        }
        return changed;
    };

    // Standard output on a full device.
    const ProgramRun full = runCli(folder, arguments, std::nullopt, [] {
        const int device = ::open("/dev/full", O_WRONLY);
        ::dup2(device, STDOUT_FILENO);
    });
    EXPECT_EQ(full.exitCode, 3);
    const int changed = changedBooks();
    EXPECT_LT(changed, Books);
    EXPECT_EQ(full.err, "无法写出报告，已停止：已处理 " + std::to_string(changed) + " 本，未处理 " +
                            std::to_string(Books - changed) + " 本\n");

    // Standard output into a pipe whose reader leaves after its first
    // line, as `| head -1` does.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::close(ends[1]);
        char byte = 0;
        while (::read(ends[0], &byte, 1) == 1 && byte != '\n') {
        }
        ::_exit(0);
    }
    ::close(ends[0]);
    const ProgramRun piped =
        runCli(folder, arguments, std::nullopt, [&] { ::dup2(ends[1], STDOUT_FILENO); });
    ::close(ends[1]);
    ::waitpid(reader, nullptr, 0);
    EXPECT_EQ(piped.exitCode, 3);
    EXPECT_TRUE(piped.err.starts_with("无法写出报告，已停止：已处理 ")) << piped.err;
    EXPECT_LT(changedBooks(), Books);
}
#endif

#ifndef _WIN32  // bytes that are no UTF-8 reach only a POSIX program's arguments
TEST(JuanzhiCli, RefusesTextWithNoFormInTheCodePage) {
    // Bytes that are no UTF-8: GBK typed in a GBK terminal, for one.
    const std::string notUtf8 = "\xB7\xE7";
    const std::vector<std::vector<std::string>> refused{
        {"replace", "--search", notUtf8, "--with", "x", "a.txt", "b.txt"},
        {"replace", "--search", "a", "--with", notUtf8, "a.txt", "b.txt"},
        {"insert", "--text", notUtf8, "a.txt", "b.txt"},
        {"rename", "a.txt", notUtf8 + ".txt"},
        {"split", "--name", notUtf8, "a.txt"},
    };
    for (const auto& arguments : refused) {
        const TempFolder folder;
        folder.write("a.txt", TitledBook);
        folder.write("b.txt", "abc");

        const ProgramRun run = runCli(folder, arguments);

        SCOPED_TRACE(arguments.front());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("不是有效的 UTF-8"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(notUtf8), std::string::npos);  // never echoed raw
        EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"a.txt", "b.txt"}));
        EXPECT_EQ(readAll(folder.file("a.txt")), TitledBook);
        EXPECT_EQ(readAll(folder.file("b.txt")), "abc");
    }
}
#endif

}  // namespace
}  // namespace juanzhi
