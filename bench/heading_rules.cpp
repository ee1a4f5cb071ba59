// How many headings of each kind every rule finds, and how many body
// sentences it takes for headings, over bench/headings.txt. Prints one
// row per rule.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "books/heading_rule.h"
#include "core/code_page.h"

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
        std::printf("%-10s", std::string(rule.name()).c_str());
        for (const std::string& what : kinds) {
            std::printf("  %*d",
                        static_cast<int>(what.size() + 1 + std::to_string(totals[what]).size()),
                        found[what]);
        }
        std::printf("\n");
    }
    return 0;
}
