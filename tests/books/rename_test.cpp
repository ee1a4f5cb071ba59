#include "books/rename.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "encoding/encoding_detector.h"
#include "support/encoded.h"
#include "support/gbk.h"
#include "support/temp_folder.h"

namespace juanzhi {
namespace {

using test::gbk;
using test::gbkBytes;
using test::readAll;
using test::TempFolder;

class RenameBooks : public ::testing::Test {
  protected:
    // A book in the temporary folder holding `bytes`; its code-page path.
    ByteText book(std::string_view name, std::string_view bytes) {
        folder.write(name, bytes);
        return folder.codePagePath(name);
    }
    std::string contents(std::string_view name) { return readAll(folder.file(name)); }
    bool exists(std::string_view name) { return std::filesystem::exists(folder.file(name)); }

    TempFolder folder;
};

TEST_F(RenameBooks, EachStyleGivesItsTitleInTheSameFolder) {
    std::filesystem::create_directory(folder.file("书"));
    const std::string angled = gbkBytes("《书名》作者：某人\r\n正文");
    const std::string bracketed = gbkBytes("[第二本]/作者\r\n");
    const std::string plain = gbkBytes("第三本书\n");
    const auto results =
        renameBooks({book("书/a.txt", angled), book("b.TXT", bracketed), book("c", plain)});

    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].path, folder.codePagePath("书/书名.txt"));
    EXPECT_EQ(results[1].path, folder.codePagePath("第二本.txt"));
    EXPECT_EQ(results[2].path, folder.codePagePath("第三本书.txt"));
    for (const auto& result : results) {
        EXPECT_FALSE(result.problem);
    }
    EXPECT_EQ(contents("书/书名.txt"), angled);
    EXPECT_EQ(contents("第二本.txt"), bracketed);
    EXPECT_EQ(contents("第三本书.txt"), plain);
    EXPECT_FALSE(exists("书/a.txt") || exists("b.TXT") || exists("c"));
}

TEST_F(RenameBooks, ATitleThatDiffersOnlyInLetterCaseIsTakenOnEveryFileSystem) {
    // On a file system that ignores case (Windows, or Wine over any) the
    // new name already names the book itself.
    const std::string bytes = gbkBytes("ABC\r\n正文");
    const auto results = renameBooks({book("abc.txt", bytes)});

    EXPECT_EQ(results[0].path, folder.codePagePath("ABC.txt"));
    EXPECT_FALSE(results[0].problem);
    EXPECT_EQ(test::namesIn(folder.path()), std::vector<std::string>{"ABC.txt"});
    EXPECT_EQ(contents("ABC.txt"), bytes);
}

TEST_F(RenameBooks, ATitleThatWindowsKeepsForADeviceIsMended) {
    const std::string bytes = gbkBytes("《con》\r\n正文");
    const auto results = renameBooks({book("a.txt", bytes)});

    EXPECT_EQ(results[0].path, folder.codePagePath("con_.txt"));
    EXPECT_FALSE(results[0].problem);
    EXPECT_EQ(contents("con_.txt"), bytes);
}

TEST_F(RenameBooks, TheSecondBookWithATakenTitleKeepsItsName) {
    const std::string first = gbkBytes("《同名》\r\n甲本正文");
    const std::string second = gbkBytes("《同名》\r\n乙本正文");
    const auto results = renameBooks({book("1.txt", first), book("2.txt", second)});

    EXPECT_EQ(results[0].path, folder.codePagePath("同名.txt"));
    EXPECT_EQ(results[1].path, folder.codePagePath("2.txt"));
    EXPECT_EQ(results[1].problem, Problem::NameTaken);
    EXPECT_EQ(contents("同名.txt"), first);
    EXPECT_EQ(contents("2.txt"), second);
}

// A symbolic link under the title's name is another file, even when it
// points at the book: renaming onto it would rename nothing.
TEST_F(RenameBooks, ALinkToTheBookUnderItsTitleIsATakenName) {
    const std::string text = gbkBytes("《双书》\r\n正文");
    const ByteText original = book("h4.txt", text);
    std::error_code noLinks;
    std::filesystem::create_symlink("h4.txt", folder.file("双书.txt"), noLinks);
    if (noLinks) {
        GTEST_SKIP() << "this system makes no symbolic links here";
    }
    const auto results = renameBooks({original});

    EXPECT_EQ(results[0].path, original);
    EXPECT_EQ(results[0].problem, Problem::NameTaken);
    EXPECT_EQ(contents("h4.txt"), text);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("双书.txt")));
}

// Another name of the book (a hard link) under its title is a name taken,
// and a book listed twice is renamed once.
TEST_F(RenameBooks, AHardLinkUnderTheTitleIsTakenAndABookListedTwiceIsRenamedOnce) {
    const std::string text = gbkBytes("《双书》\r\n正文");
    const ByteText linked = book("h4.txt", text);
    std::error_code noLinks;
    std::filesystem::create_hard_link(folder.file("h4.txt"), folder.file("双书.txt"), noLinks);
    if (noLinks) {
        GTEST_SKIP() << "this file system makes no hard links";
    }
    const auto taken = renameBooks({linked});
    EXPECT_EQ(taken[0].problem, Problem::NameTaken);
    EXPECT_TRUE(exists("h4.txt"));

    const ByteText twice = book("a.txt", gbkBytes("《一书》\r\n正文"));
    const auto results = renameBooks({twice, folder.codePagePath("./a.txt")});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].problem);
    EXPECT_FALSE(results[1].problem);
    EXPECT_TRUE(results[1].repeated);
    EXPECT_EQ(results[1].path, folder.codePagePath("一书.txt"));
    EXPECT_TRUE(exists("一书.txt"));
}

// A one-line book that ends inside a character gives no name: its last
// character is not all there, and the rest may be read in a wrong
// encoding (été in Latin-1 is 閠 and half a character as GBK: as likely
// Western, too unsure to say it was cut).
TEST_F(RenameBooks, AOneLineBookCutInsideACharacterKeepsItsName) {
    const std::pair<std::string, Problem> cases[] = {
        {std::string("\xE9t\xE9"), Problem::uncertain({}, Rival::None)},
        {std::string("OPCI\xD3"), Problem::uncertain({}, Rival::None)},
        {gbkBytes("雪中行") + "\xD0", Problem::CutAtEnd}};
    for (const auto& [bytes, problem] : cases) {
        SCOPED_TRACE(bytes);
        const ByteText path = book("cut.txt", bytes);
        const auto results = renameBooks({path});
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].problem, problem);
        EXPECT_TRUE(exists("cut.txt"));
    }
    // With its line break the title is whole, but the book is not: no job
    // changes a book cut short.
    const auto results = renameBooks({book("whole.txt", gbkBytes("雪中行\r\n") + "\xD0")});
    EXPECT_EQ(results[0].problem, Problem::CutAtEnd);
    EXPECT_TRUE(exists("whole.txt"));
}

// A book whose first line is already its text keeps its name; marks
// around a title make it one, whatever it ends with.
TEST_F(RenameBooks, AFirstLineThatReadsAsASentenceIsNoTitle) {
    const std::string body = "\r\n这是一本书的正文，写了很多字。\r\n";
    struct Case {
        const char* line;
        const char* name;  // nothing when the book keeps its name
    };
    const Case cases[] = {
        {"　　获取最新的资料，请自行判断。", nullptr},
        {"他走了……", nullptr},
        {"真的吗？　", nullptr},
        {"The end.  ", nullptr},
        {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四"
         "五六"
         "七八九十一",
         nullptr},
        {"“他来了吗？”", nullptr},
        {"「走吧。」　", nullptr},
        {"“你好。”他说", nullptr},
        {"\"Wait!\"", nullptr},
        {"《他走了。》作者：某人", "他走了。"},
        {"我的“小”师妹", "我的“小”师妹"},
        {"剑来（上）", "剑来（上）"},
        {"放开那个女巫！的前传", "放开那个女巫！的前传"},
        {"雪中悍刀行 第一卷", "雪中悍刀行 第一卷"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].line);
        const std::string file = "book" + std::to_string(i) + ".txt";
        const ByteText path = book(file, gbkBytes(cases[i].line + body));
        const auto results = renameBooks({path});
        ASSERT_EQ(results.size(), 1u);
        if (cases[i].name == nullptr) {
            EXPECT_EQ(results[0].problem, Problem::FirstLineIsText);
            EXPECT_TRUE(exists(file));
        } else {
            EXPECT_FALSE(results[0].problem);
            EXPECT_TRUE(exists(std::string(cases[i].name) + ".txt"));
        }
    }
    EXPECT_EQ(problemText(Problem::FirstLineIsText), "第一行像正文，不像书名");
}

// A title in the other of GBK and Big5 over a book in one (as download
// sites put their own line over a book) fits the book's encoding byte for
// byte, and read in it gives a name of wrong characters: the book keeps its
// name, and the reason names both. A GBK title quoting kana, or a line of
// a drawn table, reads as Big5's frequent hanzi and is still the book's.
TEST_F(RenameBooks, ATitleInTheOtherChineseCodePageGivesNoName) {
    using testing::encoded;
    std::string gbkBody;
    for (int i = 0; i < 8; ++i) {
        gbkBody += encoded(Charset::Gbk, "\r\n　　少年背着剑，走进了风雪里。天色已晚，山路难行。");
    }
    const std::string big5Body =
        encoded(Charset::Big5,
                "\r\n　　少年背著劍，走進了風雪裡。天色已晚，山路難行，他卻不肯停下。\r\n"
                "　　第一章　雪中\r\n　　店家說：「客官，這雪怕是要下到明天了。」\r\n");
    struct Case {
        const char* file;
        std::string bytes;
        const char* name;  // nullptr: refused, the first line in the other code page
    };
    const Case cases[] = {
        {"a.txt", encoded(Charset::Gbk, "《雪中悍刀行》") + big5Body, nullptr},
        {"b.txt", encoded(Charset::Gbk, "掩柴扉，谢他梅竹伴我冷书斋") + big5Body, nullptr},
        {"c.txt",
         encoded(Charset::Big5, "長兄如父，老嫂比母") + encoded(Charset::Gbk, "\r\n") +
             encoded(Charset::Gbk, "　　少年背着剑，走进了风雪里。天色已晚，山路难行。\r\n"),
         nullptr},
        {"d.txt", encoded(Charset::Gbk, "日语里说「いただきます」") + gbkBody,
         "日语里说「いただきます」"},
        {"e.txt", encoded(Charset::Gbk, "│协议 │端口│") + gbkBody, "│协议 │端口│"},
        {"f.txt", encoded(Charset::Big5, "《三國演義》") + big5Body, "三國演義"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ByteText path = book(c.file, c.bytes);
        const auto results = renameBooks({path});
        ASSERT_EQ(results.size(), 1u);
        if (c.name == nullptr) {
            EXPECT_EQ(results[0].problem, Problem::firstLineIn({}, {}));
            EXPECT_TRUE(exists(c.file));
        } else {
            EXPECT_FALSE(results[0].problem);
            EXPECT_TRUE(exists(std::string(c.name) + ".txt"));
        }
    }
    EXPECT_EQ(problemText(Problem::firstLineIn({Charset::Gbk, false}, {Charset::Big5, false})),
              "第一行像是 GBK 写的，全书却是 Big5，未改动；请指明编码");
}

TEST_F(RenameBooks, TitlesAreMendedAndNeverLeaveTheFolder) {
    std::filesystem::create_directory(folder.file("书"));
    const auto results = renameBooks({book("书/a.txt", "[../x:y]/\r\n")});
    EXPECT_EQ(results[0].path, folder.codePagePath("书/..／x：y.txt"));
    EXPECT_TRUE(exists("书/..／x：y.txt"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST_F(RenameBooks, BooksWithoutATitleOrUnreadableStayWhereTheyAre) {
    std::filesystem::create_directory(folder.file("folder.txt"));
    const std::vector<ByteText> paths = {
        book("empty-line.txt", "\r\ntext"),
        book("unclosed.txt", gbkBytes("《书名\r\n这是正文")),
        book("blank-title.txt", gbkBytes("《 　. 》\r\n这是正文")),
        folder.codePagePath("missing.txt"),
        folder.codePagePath("folder.txt"),
    };
    const auto results = renameBooks(paths);

    const Problem expected[] = {Problem::NoTitle, Problem::NoTitle, Problem::NoTitle,
                                Problem::NotFound, Problem::IsFolder};
    ASSERT_EQ(results.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].path, paths[i]);
        EXPECT_EQ(results[i].problem, expected[i]);
    }
    EXPECT_FALSE(exists(".txt"));
    EXPECT_EQ(contents("empty-line.txt"), "\r\ntext");
}

TEST_F(RenameBooks, ASecondPressRenamesEachBookOntoItsOwnName) {
    const auto first = renameBooks(
        {book("a.txt", gbkBytes("甲本正文\r\n")), book("b.txt", gbkBytes("乙本正文\r\n"))});
    std::vector<ByteText> renamed;
    for (const auto& result : first) {
        renamed.push_back(result.path);
    }
    const auto second = renameBooks(renamed);
    for (std::size_t i = 0; i < renamed.size(); ++i) {
        EXPECT_EQ(second[i].path, renamed[i]);
        EXPECT_FALSE(second[i].problem);
    }
    EXPECT_EQ(contents("甲本正文.txt"), gbkBytes("甲本正文\r\n"));
}

#ifndef _WIN32  // control characters in a name
TEST_F(RenameBooks, APathIsUsedExactlyAsGivenLineBreaksAndAll) {
    const ByteText listed = concatTexts(folder.codePagePath("a"), ByteText("\r\nb.txt"));
    folder.write("a\r\nb.txt", gbkBytes("雪中行\r\n"));
    folder.write("ab.txt", gbkBytes("别的书\r\n"));
    const auto results = renameBooks({listed});
    EXPECT_EQ(results[0].path, folder.codePagePath("雪中行.txt"));
    EXPECT_FALSE(results[0].problem);
    EXPECT_EQ(contents("ab.txt"), gbkBytes("别的书\r\n"));
}
#endif

}  // namespace
}  // namespace juanzhi
