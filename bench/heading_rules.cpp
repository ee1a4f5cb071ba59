// How many headings of each kind every rule finds, and how many body
// sentences it takes for headings, over bench/headings.txt. Prints one
// row per rule, then rows for two reference rules of the shape readers'
// other tools commonly use: a line that starts with 第, a
// number and a unit; and the same with nothing after the unit but a
// blank or a colon and a title of at most 30 characters.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "books/heading_rule.h"
#include "encoding/code_page.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: heading_rules bench/headings.txt\n");
        return 2;
    }
    std::ifstream table(argv[1]);
    std::vector<std::pair<std::string, std::string>> lines;  // kind, line
    std::map<std::string, int> totals;
    for (std::string row; std::getline(table, row);) {
        const auto tab = row.find('\t');
        if (row.empty() || row[0] == '#' || tab == std::string::npos) {
            continue;
        }
        lines.emplace_back(row.substr(0, tab), row.substr(tab + 1));
        ++totals[row.substr(0, tab)];
    }
    const std::vector<std::string> kinds{"chapter", "volume",   "special",
                                         "english", "numbered", "sentence"};
    std::printf("%-10s", "rule");
    for (const std::string& kind : kinds) {
        std::printf("  %s/%d", kind.c_str(), totals[kind]);
    }
    std::printf("\n");
    const auto printRow = [&](const std::string& name, std::map<std::string, int>& found) {
        std::printf("%-10s", name.c_str());
        for (const std::string& what : kinds) {
            std::printf("  %*d",
                        static_cast<int>(what.size() + 1 + std::to_string(totals[what]).size()),
                        found[what]);
        }
        std::printf("\n");
    };
    for (const auto kind : juanzhi::HeadingRule::builtIn()) {
        const juanzhi::HeadingRule rule = juanzhi::HeadingRule::make(kind);
        std::map<std::string, int> found;
        for (const auto& [what, line] : lines) {
            const auto gbk = juanzhi::utf8ToCodePage(line);
            const std::string gbkLine = gbk ? std::string(gbk->bytes()) : std::string();
            if (rule.mayBeHeading(juanzhi::lineStartOf(line), false) &&
                rule.judge(line, gbkLine).kind == juanzhi::HeadingVerdict::Kind::Heading) {
                ++found[what];
            }
        }
        printRow(std::string(rule.name()), found);
    }
    constexpr const char* Numeral =
        "[0-9０-９零〇一二两三四五六七八九十百千万壹贰叁肆伍陆柒捌玖拾佰仟]+";
    const std::vector<std::pair<std::string, std::string>> references{
        {"ref-start", std::string("^\\s*第") + Numeral + "[章节回卷集部篇]"},
        {"ref-short", std::string("^\\s*第") + Numeral + "[章节回卷集部篇](?:[\\s:：_].{0,30})?$"},
    };
    for (const auto& [name, pattern] : references) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* code =
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                          PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
        if (code == nullptr) {
            std::fprintf(stderr, "%s: pattern error at %zu\n", name.c_str(), offset);
            return 1;
        }
        pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
        std::map<std::string, int> found;
        for (const auto& [what, line] : lines) {
            if (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0, 0,
                            data, nullptr) >= 0) {
                ++found[what];
            }
        }
        printRow(name, found);
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
    return 0;
}
