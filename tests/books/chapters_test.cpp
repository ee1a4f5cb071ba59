// Chapter headings by every rule, their numbers, the checks on their
// sequence, and the pieces they make.
#include "books/chapters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "books/chapter_number.h"
#include "books/heading_rule.h"
#include "books/split.h"
#include "encoding/code_page.h"
#include "support/encoded.h"
#include "support/gbk.h"
#include "support/temp_folder.h"

namespace juanzhi {
namespace {

using Kind = HeadingRule::Kind;
using Verdict = HeadingVerdict::Kind;
using test::gbk;
using test::gbkBytes;
using test::readAll;
using test::TempFolder;

// ---- Numbers ---------------------------------------------------------------

TEST(ChapterNumber, ReadsEveryWayHeadingsWriteNumbers) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"123", 123},       {"１２３", 123},      {"一百二十三", 123},
        {"一二三", 123},    {"壹佰贰拾叁", 123},  {"⼀百⼆⼗三", 123},
        {"十", 10},         {"十二", 12},         {"二十", 20},
        {"两千零五", 2005}, {"一千零一十", 1010}, {"零", 0},
        {"〇五", 5},        {"三万五千", 35000},  {"一亿二千万", 120000000},
        {"廿一", 21},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(chapterNumber(text), value) << text;
    }
    // Each of these must read as no number at all: the empty text, a bare mark, a numeral with a
    // mark after it, a digit run with a letter after it, a doubled digit before a unit and a
    // doubled top unit.
    for (const char* notANumber : {"", "第", "一章", "12a", "二二十", "千亿亿"}) {
        EXPECT_EQ(chapterNumber(notANumber), std::nullopt) << notANumber;
    }
}

// ---- Rules -----------------------------------------------------------------

struct RuleCase {
    Kind rule;
    const char* line;
    Verdict verdict;
    // Compared only when the verdict is not NotHeading; left empty for headings that carry no
    // number, such as 楔子 or 番外：雪夜.
    std::optional<std::int64_t> number = std::nullopt;
    // Volume for a line that heads a volume, such as 第一卷 潜龙; Chapter for every other case.
    HeadingLevel level = HeadingLevel::Chapter;
    std::optional<std::int64_t> volume = std::nullopt;
    // Set for a line that is a heading but whose number cannot be read, as 第三五十六章 with its stray
    // digit.
    bool unreadable = false;
};

TEST(HeadingRules, TellHeadingsFromSentencesThatHoldTheirMarks) {
    // One line may be judged differently by each rule: 第一卷 风起 第一章 开端 is a chapter heading with
    // volume 1 under Chapters and Specified, but NotHeading under Volumes.
    const RuleCase cases[] = {
        // The specified rule, byte for byte as ever: marks anywhere.
        {Kind::Specified, "第十二章 出发", Verdict::Heading, 12},
        {Kind::Specified, "　　正文第三章", Verdict::Heading, 3},
        {Kind::Specified, "第一回　灵根育孕源流出", Verdict::NotHeading},
        // 章节回: every numeral and unit word, volumes a level up.
        {Kind::Chapters, "第一回　灵根育孕源流出　心性修持大道生", Verdict::Heading, 1},
        {Kind::Chapters, "第一卷 潜龙", Verdict::Heading, 1, HeadingLevel::Volume},
        {Kind::Chapters, "【第三章】", Verdict::Heading, 3},
        {Kind::Chapters, "　　第⼀章 开始", Verdict::Heading, 1},
        {Kind::Chapters, "第两百零一章 重逢", Verdict::Heading, 201},
        {Kind::Chapters, "第１２话", Verdict::Heading, 12},
        {Kind::Chapters, "第壹佰贰拾叁章", Verdict::Heading, 123},
        {Kind::Chapters, "楔子", Verdict::Heading},
        {Kind::Chapters, "番外：雪夜", Verdict::Heading},
        {Kind::Chapters, "番外一 小师妹", Verdict::Heading},
        {Kind::Chapters, "第十章 风起，云涌", Verdict::Heading, 10},
        {Kind::Chapters, "第三章的最后，主角终于回到了家乡，与父母团聚", Verdict::Rejected, 3},
        {Kind::Chapters, "第一章就写得很好，我很喜欢。", Verdict::Rejected, 1},
        {Kind::Chapters, "她说第二节课不上了。", Verdict::Rejected},
        {Kind::Chapters,
         "第一章 这是一个很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长的标题吗",
         Verdict::Rejected, 1},
        {Kind::Chapters, "他是第一个到的", Verdict::NotHeading},
        // Titles that ask, exclaim, trail off or run long, set off from
        // their marks as web novels write them.
        {Kind::Chapters, "第一章 你是谁？", Verdict::Heading, 1},
        {Kind::Chapters, "第二章 狂！太狂了！", Verdict::Heading, 2},
        {Kind::Chapters, "第三百章：原来如此……", Verdict::Heading, 300},
        {Kind::Chapters, "第八十八章 你以为你是谁，敢这样跟我说话？", Verdict::Heading, 88},
        {Kind::Chapters, "第十五章 他来了，带着一把剑和一壶酒，还有一匹老马", Verdict::Heading, 15},
        {Kind::Chapters, "第九章 他来了，又走了。", Verdict::Rejected, 9},
        // Words that carry the marks on into a sentence.
        {Kind::Chapters, "第一章的最后", Verdict::Rejected, 1},
        {Kind::Chapters, "第二节课上完了", Verdict::Rejected, 2},
        {Kind::Chapters, "第三回合", Verdict::Rejected, 3},
        {Kind::Chapters, "第二乐章", Verdict::NotHeading},
        {Kind::Chapters, "排名第一，又有星辰勋章", Verdict::NotHeading},
        // What sites and books put before the mark.
        {Kind::Chapters, "正文 第一百零八章 重逢", Verdict::Heading, 108},
        {Kind::Chapters, "【正文】第3章 入山", Verdict::Heading, 3},
        {Kind::Chapters, "第一卷 风起 第一章 开端", Verdict::Heading, 1, HeadingLevel::Chapter, 1},
        {Kind::Chapters, "第十三卷　龙战于野　第五百零一章　归来", Verdict::Heading, 501,
         HeadingLevel::Chapter, 13},
        {Kind::Chapters, "卷二 北上 第二十章 渡河", Verdict::Heading, 20, HeadingLevel::Chapter, 2},
        {Kind::Chapters, "楔 子", Verdict::Heading},
        {Kind::Chapters, "尾　声", Verdict::Heading},
        // A typo in the number: a heading all the same, its number unread.
        {Kind::Chapters, "第三五十六章 错字", Verdict::Heading, std::nullopt, HeadingLevel::Chapter,
         std::nullopt, true},
        {Kind::Volumes, "第一卷 风起 第一章 开端", Verdict::NotHeading},
        {Kind::Specified, "第一卷 风起 第一章 开端", Verdict::Heading, 1, HeadingLevel::Chapter, 1},
        {Kind::Specified, "第二乐章", Verdict::Heading},
        {Kind::Volumes, "第一卷 潜龙", Verdict::Heading, 1, HeadingLevel::Volume},
        {Kind::Volumes, "第一章 出发", Verdict::NotHeading},
        {Kind::Special, "尾声", Verdict::Heading},
        {Kind::Special, "尾声是这样写的", Verdict::NotHeading},
        {Kind::English, "Chapter 12", Verdict::Heading, 12},
        {Kind::English, "CHAPTER XII: Home", Verdict::Heading, 12},
        {Kind::English, "chapters of my life", Verdict::NotHeading},
        {Kind::Numbered, "12、重逢", Verdict::Heading, 12},
        {Kind::Numbered, "１．开始", Verdict::Heading, 1},
        {Kind::Numbered, "3. 他说了三件事。", Verdict::Rejected, 3},
    };
    for (const RuleCase& c : cases) {
        // A fresh built-in rule of the case's kind, so no state carries over from one case to the
        // next.
        const HeadingRule rule = HeadingRule::make(c.rule);
        // Not every line has a GBK form (⼀ has none on Windows); only the
        // specified rule reads it.
        const auto inCodePage = utf8ToCodePage(c.line);
        // A line with no code-page form passes an empty byte string; only the specified rule would
        // need those bytes.
        const std::string gbk = inCodePage ? std::string(inCodePage->bytes()) : std::string();
        // mayBeHeading looks only at the line's start. Any line the rule goes on to call Heading
        // or Rejected must pass it, so a quick check that drops a real candidate fails here, not
        // later.
        ASSERT_TRUE(rule.mayBeHeading(lineStartOf(c.line), true) ||
                    c.verdict == Verdict::NotHeading)
            << rule.name() << ": " << c.line;
        // judge gets the same line twice: as UTF-8 and in the code page.
        const HeadingVerdict verdict = rule.judge(c.line, gbk);
        EXPECT_EQ(verdict.kind, c.verdict) << rule.name() << ": " << c.line;
        // A Rejected line still carries what was read from it: 第三章的最后，主角终于回到了家乡 is rejected with
        // number 3 and the Chapter level.
        if (c.verdict != Verdict::NotHeading) {
            EXPECT_EQ(verdict.number, c.number) << rule.name() << ": " << c.line;
            EXPECT_EQ(verdict.level, c.level) << rule.name() << ": " << c.line;
            EXPECT_EQ(verdict.volume, c.volume) << rule.name() << ": " << c.line;
            EXPECT_EQ(verdict.unreadableNumber, c.unreadable) << rule.name() << ": " << c.line;
        }
        // Every rejection must say why, since plans pass the reason on (see 以句号等结尾，像句子 below).
        if (c.verdict == Verdict::Rejected) {
            EXPECT_FALSE(verdict.reason.empty()) << c.line;
        }
    }
}

TEST(HeadingRules, TakeTheUsersOwnPatternOrSayWhyNot) {
    std::string error;
    // The pattern's captured group is read as the heading's number: 卷12 风起 gives 12.
    const auto rule = HeadingRule::custom(R"(^卷(\d+))", error);
    ASSERT_TRUE(rule) << error;
    const HeadingVerdict verdict = rule->judge("卷12 风起", gbkBytes("卷12 风起"));
    EXPECT_EQ(verdict.kind, Verdict::Heading);
    EXPECT_EQ(verdict.number, 12);
    // 第一卷 does not begin with 卷, so the ^ anchor never matches it.
    EXPECT_EQ(rule->judge("第一卷", gbkBytes("第一卷")).kind, Verdict::NotHeading);
    // Bytes that are no UTF-8 are no heading, not a fault.
    EXPECT_EQ(rule->judge("\xE5\x8D\xB7\xFF"
                          "12",
                          "")
                  .kind,
              Verdict::NotHeading);

    // Where it went wrong is counted in characters, as typed: 第 is three
    // bytes of UTF-8 and one character.
    EXPECT_FALSE(HeadingRule::custom("第章(", error));
    // The position counts 第, 章 and ( as three characters; in bytes the bad paren ends at byte 7,
    // which is not what the message may say.
    EXPECT_NE(error.find("正则表达式有误（在第 3 个字符后："), std::string::npos) << error;
    // An empty pattern would take every line for a heading.
    EXPECT_FALSE(HeadingRule::custom("", error));
    // The whole message is compared, so any change to its wording breaks this check.
    EXPECT_EQ(error, "正则表达式是空的");
}

// ---- Plans and pieces --------------------------------------------------------

class Chapters : public ::testing::Test {
  protected:
    // A book of chapters: a title line, then each heading with a body long
    // enough to keep it.
    static std::string book(const std::vector<std::string>& headings,
                            const std::string& extraBody = {}) {
        std::string text = "《雪中行》\r\n";
        for (const std::string& heading : headings) {
            // extraBody is appended as given; without a trailing line end it runs straight into
            // the next heading's line.
            text +=
                heading + "\r\n　　天色已晚，少年入山。山中有一老人，名叫白石。\r\n" + extraBody;
        }
        return text;
    }

    // Writes the UTF-8 book in the named encoding, or as GBK when none is given, to book.txt in
    // the fixture's folder, then plans its split.
    ChapterPlan plan(const std::string& utf8Book, SplitOptions options,
                     std::optional<Encoding> as = std::nullopt) {
        const std::string bytes = as ? testing::encoded(*as, utf8Book) : gbkBytes(utf8Book);
        return planSplit(folder.book("book.txt", bytes), options);
    }

    // The line, counted from 1, of each chapter the plan lists, in the plan's order.
    static std::vector<std::int64_t> lines(const ChapterPlan& plan) {
        std::vector<std::int64_t> found;
        for (const Chapter& chapter : plan.chapters) {
            found.push_back(chapter.line);
        }
        return found;
    }

    // A fresh temporary folder for each test, holding every book the test writes.
    TempFolder folder;
};

TEST_F(Chapters, AutomaticChoiceFindsClassicChaptersTheSpecifiedRuleMisses) {
    const std::string text =
        book({"第一回　灵根育孕源流出", "第二回　悟彻菩提真妙理", "第三回　四海千山皆拱伏"});
    SplitOptions specified;
    // Default options use the specified rule, which takes none of the 第…回 lines (see the
    // NotHeading case for 第一回 above).
    EXPECT_EQ(plan(text, specified).chapters.size(), 0u);

    SplitOptions automatic;
    automatic.automatic = true;
    const ChapterPlan chosen = plan(text, automatic);
    ASSERT_FALSE(chosen.failure);
    EXPECT_EQ(chosen.rule, Kind::Chapters);
    EXPECT_EQ(lines(chosen), (std::vector<std::int64_t>{2, 4, 6}));
    EXPECT_EQ(chosen.chapters[1].heading, "第二回　悟彻菩提真妙理");
    EXPECT_EQ(chosen.chapters[2].number, 3);
    // The title line and the first chapter make the first piece.
    EXPECT_EQ(chosen.boundaries.size(), 4u);
    // The automatic choice must also report the scores it weighed between rules.
    EXPECT_FALSE(chosen.scores.empty());
}

TEST_F(Chapters, AutomaticChoiceLeavesOutSentencesThatHoldTheMarks) {
    const std::string text =
        book({"第1章 出发", "第一章就写得很好，我很喜欢。", "第2章 入山", "第3章 下山"});
    SplitOptions automatic;
    automatic.automatic = true;
    const ChapterPlan chosen = plan(text, automatic);
    EXPECT_EQ(chosen.rule, Kind::Chapters);
    EXPECT_EQ(lines(chosen), (std::vector<std::int64_t>{2, 6, 8}));
    // The left-out line is listed in rejected, with its line number and its reason.
    ASSERT_EQ(chosen.rejected.size(), 1u);
    EXPECT_EQ(chosen.rejected[0].line, 4);
    EXPECT_EQ(chosen.rejected[0].reason, "以句号等结尾，像句子");
}

// Books as real novels write their headings, and the rule the automatic
// choice must keep for each: the one that takes every heading and no body
// line.
TEST_F(Chapters, AutomaticChoiceKeepsTheRuleThatTakesEveryHeadingAndNoBodyLine) {
    // One book per case, built from its lines, and the rule the automatic choice must end on.
    struct Case {
        const char* what;
        std::vector<std::string> lines;  // each line a heading unless it starts with "!"
        Kind rule;
        const char* said = "";  // what the reason must say besides the rule's name
    };
    const Case cases[] = {
        {"chapters every rule of 第…章 takes alike",
         {"第1章 出发", "第2章 入山", "第3章 下山"},
         Kind::Chapters,
         "和“第…章/节（默认）”找到的一样"},
        {"headings gathered from many books: no running sequence",
         {"第十二回　雪夜", "第三回　入山", "第七章 别离", "第一百回 归来", "第五节 论剑",
          "第八十八章 你是谁？", "第二回 下山", "第四十回 再会"},
         Kind::Chapters},
        {"a prologue and an epilogue beside numbered chapters",
         {"楔子", "第1章 出发", "第2章 入山", "第3章 下山", "尾 声"},
         Kind::Chapters},
        {"body lines that hold the specified rule's marks",
         {"第1章 出发", "第2章 入山", "!第二节课", "第3章 下山", "!第一道奏章", "第4章 归来"},
         Kind::Chapters},
        {"a volume named on each chapter's line",
         {"第一卷 风起 第一章 开端", "第一卷 风起 第二章 少年", "第二卷 云涌 第一章 出山",
          "第二卷 云涌 第二章 论剑"},
         Kind::Chapters},
        {"titles that ask, exclaim and trail off",
         {"第1章 你是谁？", "第2章 狂！太狂了！", "第3章 原来如此……", "第4章 走吧"},
         Kind::Chapters},
        {"正文 before every heading",
         {"正文 第一章 开端", "正文 第二章 少年", "正文 第三章 出山"},
         Kind::Chapters},
        {"English chapters", {"Chapter 1", "Chapter 2", "Chapter 3"}, Kind::English},
    };
    // Lines marked with ! still take a heading's slot in book(), so the numbering of the heading
    // lines counts them too.
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        std::vector<std::int64_t> headingLines;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const bool body = c.lines[i].starts_with("!");
            lines.push_back(body ? c.lines[i].substr(1) : c.lines[i]);
            if (!body) {
                headingLines.push_back(static_cast<std::int64_t>(2 + 2 * i));
            }
        }
        SplitOptions automatic;
        automatic.automatic = true;
        const ChapterPlan chosen = plan(book(lines), automatic);
        ASSERT_FALSE(chosen.failure) << c.what;
        // choice, the written reason, is printed on failure to show why another rule won.
        EXPECT_EQ(chosen.rule, c.rule) << c.what << "\n" << chosen.choice;
        EXPECT_EQ(this->lines(chosen), headingLines) << c.what << "\n" << chosen.choice;
        // The reason names the rule kept, in words.
        const std::string label(HeadingRule::make(c.rule).label());
        // The kept rule's label must appear in the reason, wrapped in Chinese quotation marks.
        EXPECT_NE(chosen.choice.find("“" + label + "”"), std::string::npos) << chosen.choice;
        EXPECT_NE(chosen.choice.find(c.said), std::string::npos) << chosen.choice;
    }
}

TEST_F(Chapters, TheSpecifiedRuleStaysAsItIsButItsPreviewFlagsBodyLines) {
    // 第二节课 and 第一道奏章 are body lines that hold the specified rule's marks. The last heading has a
    // title of 300 letters.
    const std::string text = book(
        {"第1章 出发", "第二节课", "第2章 入山", "第一道奏章", "第3章 " + std::string(300, 'y')});
    // SplitOptions{} is the specified rule, not the automatic choice.
    const ChapterPlan found = plan(text, SplitOptions{});
    // Every line the specified rule takes is cut at, as ever.
    EXPECT_EQ(lines(found), (std::vector<std::int64_t>{2, 4, 6, 8, 10}));
    // Only the texts are compared, so their order among the warnings does not matter.
    std::vector<std::string> warnings;
    for (const ChapterWarning& warning : found.warnings) {
        warnings.push_back(warning.text);
    }
    // Each suspect line is named with its own reason, word for word.
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        "可能是正文（标记后紧接着正文，像句子）：第二节课"),
              warnings.end());
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "可能是正文（不像章节标题）：第一道奏章"),
              warnings.end());
    // A line too long for any other rule to judge is still shown.
    EXPECT_TRUE(found.chapters[4].heading.starts_with("第3章 yyy")) << found.chapters[4].heading;
}

TEST_F(Chapters, TheSequenceFollowsVolumesOnChapterLinesAndTellsANumberThatCannotBeRead) {
    SplitOptions options;
    // The Chapters rule is fixed here, with no automatic choice between rules.
    options.rule = Kind::Chapters;
    const ChapterPlan volumes = plan(book({"第一卷 风起 第一章 开端", "第一卷 风起 第二章 少年",
                                           "第二卷 云涌 第一章 出山", "第二卷 云涌 第二章 论剑"}),
                                     options);
    ASSERT_EQ(volumes.chapterCount, 4);
    // The third heading, 第二卷 云涌 第一章 出山, reads as chapter 1 of volume 2. Its 1 after chapter 2
    // raises no warning, because a new volume restarts the count.
    EXPECT_EQ(volumes.chapters[2].number, 1);
    EXPECT_EQ(volumes.chapters[2].volume, 2);
    EXPECT_EQ(volumes.warningCount, 0) << volumes.warnings.front().text;

    // A typo in one number is named on its own line; the chapter after it
    // follows on.
    const ChapterPlan typo =
        plan(book({"第355章 甲", "第三五十六章 乙", "第357章 丙", "第359章 丁"}), options);
    std::vector<std::pair<std::int64_t, std::string>> warnings;
    for (const ChapterWarning& warning : typo.warnings) {
        warnings.emplace_back(warning.line, warning.text);
    }
    const std::vector<std::pair<std::int64_t, std::string>> expected{
        {4, "第 355 章之后的编号读不出：第三五十六章 乙"},
        {8, "第 357 章之后是第 359 章：第359章 丁"},
    };
    // Warnings are compared as whole (line, text) pairs, in the order the plan gives them.
    EXPECT_EQ(warnings, expected);
}

// A book of more headings than a preview lists: the counts are whole, the
// lists bounded, and the split still cuts at every heading.
TEST_F(Chapters, APreviewListsABoundedPartAndCountsTheRest) {
    // More headings than a preview keeps, by 500, so both the chapter list and the piece list must
    // be cut short.
    const std::size_t count = KeptChapters + 500;
    std::string text = "《雪中行》\r\n";
    for (std::size_t n = 1; n <= count; ++n) {
        text += "第" + std::to_string(n) + "章\r\n" + std::string(60, 'x') + "\r\n";
    }
    const ByteText path = folder.book("book.txt", text);
    SplitOptions options;
    options.automatic = true;
    const ChapterPlan preview = planSplit(path, options);
    ASSERT_FALSE(preview.failure);
    EXPECT_EQ(preview.chapterCount, static_cast<std::int64_t>(count));
    // The listed chapters stop at KeptChapters and the boundaries at KeptPieces + 1, while
    // chapterCount and pieceCount stay whole.
    EXPECT_EQ(preview.chapters.size(), KeptChapters);
    // One piece per chapter, since the title line joins the first chapter's piece.
    EXPECT_EQ(preview.pieceCount, static_cast<std::int64_t>(count));
    EXPECT_EQ(preview.boundaries.size(), KeptPieces + 1);

    options.grouping = SplitOptions::Grouping::Chapters;
    // Grouping by 7,000 chapters a piece; the split must make three pieces.
    options.groupSize = 7'000;
    TempFolder out;
    const SplitResult result =
        splitBook(path, gbk("书"), Numbering::Suffix, out.codePagePath(""), std::nullopt, options);
    ASSERT_TRUE(result.failures.empty());
    EXPECT_EQ(result.pieceCount, 3);
    std::string joined;
    for (std::int64_t n = 1; n <= result.pieceCount; ++n) {
        joined += readAll(result.piece(n));
    }
    // Joined in order, the pieces must give back the book's bytes exactly, with nothing lost or
    // doubled at the cuts.
    EXPECT_EQ(joined, text);
}

TEST_F(Chapters, TheSequenceCheckNamesGapsRepeatsAndNumbersGoingBack) {
    const std::string text = book({"第一卷 潜龙", "第1章 甲", "第2章 乙", "第4章 丁", "第4章 丁",
                                   "第3章 丙", "第二卷 飞龙", "第1章 再起"});
    SplitOptions options;
    options.rule = Kind::Chapters;
    const ChapterPlan found = plan(text, options);
    // Volume headings are listed as chapters too, so all eight lines count.
    ASSERT_EQ(found.chapters.size(), 8u);
    std::vector<std::pair<std::int64_t, std::string>> warnings;
    for (const ChapterWarning& warning : found.warnings) {
        warnings.emplace_back(warning.line, warning.text);
    }
    const std::vector<std::pair<std::int64_t, std::string>> expected{
        {8, "第 2 章之后是第 4 章：第4章 丁"},
        {10, "第 4 章重复：第4章 丁"},
        {12, "第 4 章之后是第 3 章，编号倒退：第3章 丙"},
    };
    EXPECT_EQ(warnings, expected);  // chapter 1 after a new volume is no step back
}

// A volume's first chapter right under the volume's heading is a chapter
// all the same (in the volume's piece): its number starts the count again.
TEST_F(Chapters, AChapterRightUnderItsVolumeIsListedAndCountsAgainFromOne) {
    const std::string body =
        "　　天色已晚，少年入山。山中有一老人，名叫白石。" + std::string(60, 'x') + "\r\n";
    // The first chapter sits on the line right under its volume's heading, and so does the second
    // volume's chapter 1.
    const std::string text = "《雪中行》\r\n" + body + "第一卷 潜龙\r\n第1章 甲\r\n" + body +
                             "第2章 乙\r\n" + body + "第二卷 飞龙\r\n第1章 再起\r\n" + body;
    SplitOptions options;
    options.rule = Kind::Chapters;
    const ChapterPlan found = plan(text, options);
    ASSERT_EQ(found.chapters.size(), 5u);
    // chapters[1] is 第1章 under 第一卷; it is listed, but it starts no piece of its own.
    EXPECT_FALSE(found.chapters[1].startsPiece);
    EXPECT_TRUE(found.warnings.empty()) << found.warnings.front().text;
    EXPECT_EQ(found.boundaries.size(), 5u);  // the title, and three cuts
}

// Blanks no rule counts (a no-break space) are judged alike by the split and
// its preview.
TEST_F(Chapters, ThePreviewCutsWhereTheSplitCutsByEveryRule) {
    const std::string body = "\r\n　　天色已晚，少年入山。山中有一老人，名叫白石。\r\n";
    // The headings are led by two no-break spaces, by full-width spaces and by a bare carriage
    // return, and one line is a sentence. Each rule must agree with itself between preview and
    // split.
    const std::string text = "书\r\n\u00A0\u00A0第一章 出发" + body + "　　第二章 入山" + body +
                             "\r第三章 下山" + body + "第四章就这样写完了。" + body;
    const ByteText path =
        folder.book("book.txt", testing::encoded(Encoding{Charset::Utf8, true}, text));
    // Every built-in rule in turn: the preview's piece count must equal the pieces the split
    // writes.
    for (const Kind rule : HeadingRule::builtIn()) {
        SplitOptions options;
        options.rule = rule;
        const ChapterPlan preview = planSplit(path, options);
        TempFolder out;
        const SplitResult result = splitBook(path, gbk("书"), Numbering::Suffix,
                                             out.codePagePath(""), std::nullopt, options);
        ASSERT_EQ(static_cast<std::int64_t>(preview.boundaries.size()) - 1, result.pieceCount)
            << HeadingRule::make(rule).name();
    }
}

TEST_F(Chapters, PiecesGroupChaptersByCountOrSizeAndJoinBackIntoTheBook) {
    std::vector<std::string> headings;
    for (int n = 1; n <= 7; ++n) {
        headings.push_back("第" + std::to_string(n) + "章");
    }
    // Seven chapters, each padded with a 1000-letter line so that their sizes reach the kilobyte
    // limit.
    const std::string text = book(headings, std::string(1000, 'x') + "\r\n");
    const ByteText path = folder.book("book.txt", gbkBytes(text));
    struct Case {
        SplitOptions::Grouping grouping;
        std::int64_t size;
        std::int64_t pieces;
    };
    // Three chapters a piece turns seven chapters into 3 pieces (3, 3, 1). Three kilobytes a piece
    // gives 4.
    for (const Case& c : {Case{SplitOptions::Grouping::Chapters, 3, 3},
                          Case{SplitOptions::Grouping::Kilobytes, 3, 4}}) {
        SplitOptions options;
        options.grouping = c.grouping;
        options.groupSize = c.size;
        options.padNumbers = true;
        TempFolder out;
        const SplitResult result = splitBook(path, gbk("雪中行"), Numbering::Suffix,
                                             out.codePagePath(""), std::nullopt, options);
        ASSERT_TRUE(result.failures.empty());
        EXPECT_EQ(result.pieceCount, c.pieces);
        std::string joined;
        for (std::int64_t n = 1; n <= result.pieceCount; ++n) {
            joined += readAll(result.piece(n));
        }
        EXPECT_EQ(joined, gbkBytes(text));
        if (c.grouping == SplitOptions::Grouping::Kilobytes) {
            for (std::int64_t n = 1; n < result.pieceCount; ++n) {
                // Every piece but the last must hold no more than 3 × 1024 bytes; the last takes
                // what is left.
                EXPECT_LE(readAll(result.piece(n)).size(), 3072u) << n;
            }
        }
    }
}

TEST_F(Chapters, PaddedNumbersSortAsThePiecesRun) {
    std::vector<std::string> headings;
    for (int n = 1; n <= 12; ++n) {
        headings.push_back("第" + std::to_string(n) + "章");
    }
    SplitOptions options;
    options.padNumbers = true;
    TempFolder out;
    // The extra body has no line end, so from the second heading on each one shares its line with
    // the 60 letters before it. The default specified rule, which takes its marks anywhere in a
    // line, still cuts at all twelve.
    const SplitResult result =
        splitBook(folder.book("book.txt", gbkBytes(book(headings, std::string(60, 'x')))),
                  gbk("雪中行"), Numbering::Suffix, out.codePagePath(""), std::nullopt, options);
    // The first chapter shares the first piece with the title line.
    EXPECT_EQ(result.pieceCount, 12);
    // Padding writes two digits for twelve pieces, so the names run from 雪中行_01 to 雪中行_12 and sort
    // in the order the pieces run.
    EXPECT_TRUE(std::filesystem::exists(out.file("雪中行_01.txt")));
    EXPECT_TRUE(std::filesystem::exists(out.file("雪中行_12.txt")));
}

TEST_F(Chapters, EveryEncodingGivesTheSameChapters) {
    // Headings led by full-width spaces or wrapped in 【】 and （）, a 楔子, a sentence holding a mark,
    // and a volume: five chapters and one rejected line.
    const std::string text = book({"第一回　灵根", "　　【第二回】　悟彻", "楔子", "（第三回）四海",
                                   "她说第二节课不上了。", "第四卷 终"},
                                  "　　老人笑道：你来了。\r\n");
    SplitOptions options;
    options.rule = Kind::Chapters;
    const ChapterPlan inGbk = plan(text, options);
    ASSERT_EQ(inGbk.chapters.size(), 5u);
    EXPECT_EQ(inGbk.rejectedCount, 1);
    for (const Encoding encoding :
         {Encoding{Charset::Utf8, true}, Encoding{Charset::Utf16Le, true},
          Encoding{Charset::Utf16Be, true}, Encoding{Charset::Utf8, false}}) {
        // The same book in each encoding must give the same lines, headings, numbers and rejected
        // count as the GBK one.
        const ChapterPlan other = plan(text, options, encoding);
        ASSERT_FALSE(other.failure);
        EXPECT_EQ(lines(other), lines(inGbk));
        ASSERT_EQ(other.chapters.size(), inGbk.chapters.size());
        for (std::size_t i = 0; i < other.chapters.size(); ++i) {
            EXPECT_EQ(other.chapters[i].heading, inGbk.chapters[i].heading);
            EXPECT_EQ(other.chapters[i].number, inGbk.chapters[i].number);
        }
        EXPECT_EQ(other.rejectedCount, inGbk.rejectedCount);
    }
}

// A UTF-8 book may hold what GBK cannot (the Kangxi ⼀ typed for 一, on a
// system whose GBK lacks it): the rules read UTF-8, and find it all the same.
TEST_F(Chapters, AHeadingGbkCannotHoldIsFoundInAUtf8Book) {
    SplitOptions options;
    options.rule = Kind::Chapters;
    // Written as UTF-8 only, since the Kangxi forms may have no GBK bytes.
    const ChapterPlan found =
        plan(book({"第⼀章 开始", "第⼆章 入山"}, std::string(60, 'x') + "\r\n"), options,
             Encoding{Charset::Utf8, true});
    ASSERT_EQ(found.chapters.size(), 2u);
    // The Kangxi ⼀ and ⼆ are read as the numbers 1 and 2.
    EXPECT_EQ(found.chapters[0].number, 1);
    EXPECT_EQ(found.chapters[1].number, 2);
}

TEST_F(Chapters, ThePreviewOfTheSpecifiedRuleCutsWhereTheSplitCuts) {
    const std::string text = book({"第一章 出发", "　　正文第三章", "第十二节", "第一回　无"});
    const ByteText path = folder.book("book.txt", gbkBytes(text));
    const ChapterPlan preview = planSplit(path, SplitOptions{});
    TempFolder out;
    // The split is called with its default arguments, which must match the preview's
    // SplitOptions{}.
    const SplitResult result = splitBook(path, gbk("书"), Numbering::Suffix, out.codePagePath(""));
    ASSERT_EQ(static_cast<std::int64_t>(preview.boundaries.size()) - 1, result.pieceCount);
    for (std::int64_t n = 1; n <= result.pieceCount; ++n) {
        const auto index = static_cast<std::size_t>(n);
        // Each piece's size must equal the gap between its two boundary offsets, so the preview's
        // offsets are the split's real cut points.
        EXPECT_EQ(static_cast<std::int64_t>(readAll(result.piece(n)).size()),
                  preview.boundaries[index] - preview.boundaries[index - 1]);
    }
}

TEST_F(Chapters, ABadPatternIsTheSplitsFailureAndWritesNothing) {
    SplitOptions options;
    options.rule = Kind::Custom;
    // An unclosed group cannot be compiled.
    options.pattern = "(第";
    TempFolder out;
    const ByteText path = folder.book("book.txt", gbkBytes(book({"第一章"})));
    const SplitResult result =
        splitBook(path, gbk("书"), Numbering::Suffix, out.codePagePath(""), std::nullopt, options);
    // The failure names the book's path and BadPattern, and comes instead of any output.
    EXPECT_EQ(result.failures, (std::vector<Failure>{{path, Problem::BadPattern}}));
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

TEST_F(Chapters, APatternThatBacktracksWithoutEndIsNamedAndStopped) {
    // Each of these lines almost fits (a+)+$: without a limit, one takes
    // seconds, and a limit reached quietly reads as "no heading".
    const std::string almost = std::string(40, 'a') + "!";
    SplitOptions options;
    options.rule = Kind::Custom;
    // The first branch backtracks on a run of a's ending in !, while the second still takes real
    // headings such as 第一章.
    options.pattern = "^(?:(?:a+)+$|(第.章))";

    // A few such lines: the rest of the book is judged, and each is named.
    const ChapterPlan few = plan(book({"第一章", almost, "第二章", almost, "第三章"}), options);
    ASSERT_FALSE(few.failure);
    EXPECT_EQ(few.chapterCount, 3);
    ASSERT_EQ(few.warningCount, 2);
    EXPECT_EQ(few.warnings[0].line, 4);
    // Each warning quotes both the pattern and the line it stalled on.
    EXPECT_NE(few.warnings[0].text.find(options.pattern), std::string::npos);
    EXPECT_NE(few.warnings[0].text.find(almost), std::string::npos);

    // A book full of them: stopped with an error that says why, and no
    // piece written.
    std::vector<std::string> lines(4000, almost);
    // Only the first line is a heading; the other 3,999 all stall the pattern.
    lines.front() = "第一章";
    const ChapterPlan many = plan(book(lines), options);
    ASSERT_TRUE(many.failure);
    EXPECT_EQ(many.failure->problem, Problem::SlowPattern);
    // The whole book is given up with a single warning, not one per line, that names the pattern
    // and says it is too slow (太慢).
    ASSERT_EQ(many.warnings.size(), 1u);
    EXPECT_NE(many.warnings[0].text.find(options.pattern), std::string::npos);
    EXPECT_NE(many.warnings[0].text.find("太慢"), std::string::npos);
    TempFolder out;
    // The split meets the same book and stops the same way, before writing any piece.
    const SplitResult result =
        splitBook(folder.book("slow.txt", gbkBytes(book(lines))), gbk("书"), Numbering::Suffix,
                  out.codePagePath(""), std::nullopt, options);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].problem, Problem::SlowPattern);
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

}  // namespace
}  // namespace juanzhi
