/*
 * Tests terminalColumns, which counts two columns for each wide character, and helpEntry, which
 * sets an option's name and wraps its description under a fixed column. Each check is on the
 * returned text, read back line by line.
 */
#include "cli/help_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace juanzhi::cli {
namespace {

// getline drops each newline, and a final newline adds no empty last line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(TerminalColumns, CountTwoForEachWideCharacter) {
    EXPECT_EQ(terminalColumns("--from"), 6u);
    EXPECT_EQ(terminalColumns("编码"), 4u);
    // （ and ） take two columns each, UTF-8 five and 、 two: 2 + 5 + 2 + 2 = 11.
    EXPECT_EQ(terminalColumns("（UTF-8）、"), 11u);
    EXPECT_EQ(terminalColumns("\xE7\xBC"), 2u);  // a cut character: a column a byte
}

TEST(HelpEntry, WrapsChineseUnderItselfWithoutStartingALineWithPunctuation) {
    const std::string description =
        "书的编码（不自动识别；书中有不合它的字节则不改动）：gbk、gb18030、gb18030-bom、"
        "big5、utf-8、utf-8-bom、utf-16le、utf-16be";
    const std::vector<std::string> lines = linesOf(helpEntry("--from 编码", description, 26));
    ASSERT_GE(lines.size(), 2u);
    // "  --from 编码" takes 2 + 6 + 1 + 4 = 13 columns, so 13 spaces bring the description to column
    // 26.
    EXPECT_TRUE(lines[0].starts_with("  --from 编码" + std::string(26 - 13, ' ') + "书"));
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(terminalColumns(line), 80u) << line;
        // Later lines are cut at byte 26, since their indent is 26 one-byte spaces.
        const std::string text = line.substr(line == lines[0] ? lines[0].find("书") : 26);
        // Compared by address, so a later line with the same text as the first still counts as
        // later.
        if (&line != &lines[0]) {
            EXPECT_EQ(line.substr(0, 26), std::string(26, ' '));
            for (const std::string closing : {"，", "。", "、", "）", "："}) {
                EXPECT_FALSE(text.starts_with(closing)) << line;
            }
        }
        joined += text;
    }
    EXPECT_EQ(joined, description);  // nothing lost or added but the breaks
}

TEST(HelpEntry, GivesALongNameALineOfItsOwnAndBreaksWordsAtSpaces) {
    const std::vector<std::string> lines =
        linesOf(helpEntry("--a-very-long-option-name 文件", "one two three four five", 26, 40));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "  --a-very-long-option-name 文件");
    // "one two three" fills 26 + 13 = 39 of the 40 columns; adding " four" would make 44.
    EXPECT_EQ(lines[1], std::string(26, ' ') + "one two three");
    EXPECT_EQ(lines[2], std::string(26, ' ') + "four five");
}

}  // namespace
}  // namespace juanzhi::cli
