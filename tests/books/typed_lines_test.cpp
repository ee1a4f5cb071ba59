#include "books/typed_lines.h"

#include <gtest/gtest.h>

#include "support/gbk.h"

namespace juanzhi {
namespace {

TEST(BookLines, EveryTypedLineEndsInCrLfAsInBooks) {
    const struct {
        const char* typed;
        const char* inBooks;
    } cases[] = {
        {"第一章", "第一章"},
        {"第一章\n正文", "第一章\r\n正文"},
        {"第一章\r\n正文", "第一章\r\n正文"},  // not doubled
        {"甲\r\n\n乙\n", "甲\r\n\r\n乙\r\n"},  // mixed, and at the end
        {"甲\r乙", "甲\r乙"},                  // a lone CR is no line end
        {"章\n节", "章\r\n节"},                // a line end after a pair's trail byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bookLines(test::gbk(c.typed)), test::gbk(c.inBooks)) << c.typed;
    }
}

}  // namespace
}  // namespace juanzhi
