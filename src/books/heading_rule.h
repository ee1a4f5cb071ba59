#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace juanzhi {

// How a heading ranks: a volume holds chapters.
enum class HeadingLevel { Volume, Chapter };

// What a rule makes of one line.
struct HeadingVerdict {
    enum class Kind { NotHeading, Heading, Rejected };
    Kind kind = Kind::NotHeading;
    HeadingLevel level = HeadingLevel::Chapter;
    std::optional<std::int64_t> number;  // the chapter's number, when it has one
    // A number written where one belongs that cannot be read (第三五十六章):
    // a typo the reader should see.
    bool unreadableNumber = false;
    // The volume a chapter's line names before its own mark
    // (第一卷 风起 第一章 开端): the level above, not the chapter's number.
    std::optional<std::int64_t> volume;
    std::string_view reason;  // why a line that looked like one is not (UTF-8)
    // The user's pattern gave up on the line (too many steps): not judged.
    bool gaveUp = false;
};

// A line longer than this (in characters) is body text, never a heading,
// for every rule but the specified one: the longest headings of classic
// novels (第一回　灵根育孕源流出　心性修持大道生) take about 20.
inline constexpr std::size_t MaxHeadingCharacters = 40;

class Pattern;

// What the rules look at first, before a line is put into UTF-8 and judged
// (most lines of a book are no heading): its first character after blanks
// and an opening bracket, and whether it holds "第" anywhere.
struct LineStart {
    char32_t first = 0;  // 0 for an empty line; U+FFFD for a character no rule starts with
    bool holdsChapterStart = false;
};

// Whether a character is one some rule's heading may start with, so that
// the start of a line in another encoding need only be read so far.
bool mayStartHeading(char32_t c);

// A line's start from its characters, which `next` gives one by one (none
// at the line's end), in whatever encoding the line is read: blanks and
// one opening bracket are passed over. `holdsStart`: whether it holds 第.
template <typename Next>
LineStart lineStartFrom(bool holdsStart, Next next) {
    LineStart start;
    start.holdsChapterStart = holdsStart;
    bool bracket = false;
    while (const std::optional<char32_t> c = next()) {
        const bool blank = *c == U' ' || *c == U'\t' || *c == U'\x3000';
        const bool opening = *c == U'【' || *c == U'［' || *c == U'〔' || *c == U'（' ||
                             *c == U'「' || *c == U'『' || *c == U'[' || *c == U'(';
        if (blank || (opening && !bracket)) {
            bracket = bracket || opening;
            continue;
        }
        start.first = mayStartHeading(*c) ? *c : U'\xFFFD';
        break;
    }
    return start;
}

// The same, read from a line in UTF-8.
LineStart lineStartOf(std::string_view utf8);

// One way of telling chapter headings: the specified rule ("第" followed
// within 19 bytes by "章" or "节", judged on the line's GBK bytes), a
// built-in rule, or the user's own regular expression. Lines are given in
// UTF-8 without their line break.
class HeadingRule {
  public:
    enum class Kind { Specified, Chapters, Volumes, Special, English, Numbered, Custom };

    // The built-in rules, the specified one first.
    static std::vector<Kind> builtIn();
    static HeadingRule make(Kind kind);
    // A rule from the user's pattern (PCRE2 syntax, matched against each
    // line); its first group, if any, is the chapter's number. Nothing,
    // with `error` said in Chinese, for a pattern that does not compile.
    static std::optional<HeadingRule> custom(std::string_view pattern, std::string& error);
    // A rule by its command-line name: specified, chapters, volumes,
    // special, english, numbered.
    static std::optional<Kind> named(std::string_view name);

    HeadingRule(HeadingRule&&) noexcept;
    HeadingRule& operator=(HeadingRule&&) noexcept;
    ~HeadingRule();

    Kind kind() const { return kind_; }
    // The command-line name, the name shown, and an example heading.
    std::string_view name() const;
    std::string_view label() const;
    std::string_view example() const;

    // Whether a line that starts so may be a heading for this rule; with
    // `nearMisses`, also whether it may be a sentence that holds the
    // rule's marks.
    bool mayBeHeading(const LineStart& start, bool nearMisses) const;
    // `gbkLine` is the same line in GBK, which the specified rule judges.
    HeadingVerdict judge(std::string_view utf8Line, std::string_view gbkLine) const;

  private:
    HeadingRule(Kind kind, std::unique_ptr<Pattern> pattern, std::unique_ptr<Pattern> loose);

    Kind kind_;
    std::unique_ptr<Pattern> pattern_;  // a heading's whole shape, from the line's start
    std::unique_ptr<Pattern> loose_;    // its marks anywhere: what a sentence may hold
};

}  // namespace juanzhi
