#include "books/heading_rule.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <new>

#include "books/chapter_number.h"
#include "books/heading.h"
#include "encoding/unicode.h"
#include "text/byte_text.h"

namespace juanzhi {

enum class PatternMatch { No, Yes, GaveUp };

// A compiled PCRE2 pattern with its own match data, for one thread.
class Pattern {
  public:
    static std::unique_ptr<Pattern> compile(std::string_view pattern, std::string& error) {
        int code = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* compiled =
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                          PCRE2_UTF | PCRE2_UCP, &code, &offset, nullptr);
        if (compiled == nullptr) {
            std::array<PCRE2_UCHAR, 256> message{};
            pcre2_get_error_message(code, message.data(), message.size());
            // Where it went wrong, in characters as the user typed them.
            const std::size_t before = static_cast<std::size_t>(std::count_if(
                pattern.begin(),
                pattern.begin() +
                    static_cast<std::ptrdiff_t>(std::min<std::size_t>(offset, pattern.size())),
                [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U; }));
            error =
                (before == 0 ? std::string("正则表达式有误（在开头：")
                             : "正则表达式有误（在第 " + std::to_string(before) + " 个字符后：") +
                reinterpret_cast<const char*>(message.data()) + "）";
            return nullptr;
        }
        // Compiled to machine code where the platform allows: a 200 MB book
        // has millions of lines.
        pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
        return std::unique_ptr<Pattern>(new Pattern(compiled));
    }

    ~Pattern() {
        pcre2_match_context_free(context_);
        pcre2_match_data_free(data_);
        pcre2_code_free(code_);
    }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // Whether the pattern matches `text`, or gave up on it (a pattern that
    // backtracks without end, such as (a+)+$, on a line it almost fits);
    // `group` then holds the first group's text, if the pattern has one
    // and it took part.
    PatternMatch test(std::string_view text, std::string_view* group = nullptr) const {
        const int found =
            pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                        PCRE2_NO_UTF_CHECK, data_, context_);  // judge() checked the UTF-8 once
        if (found == PCRE2_ERROR_NOMATCH) {
            return PatternMatch::No;
        }
        if (found < 0) {
            // The match or depth limit, the JIT's stack or the heap limit:
            // the line was not judged.
            return PatternMatch::GaveUp;
        }
        if (group != nullptr) {
            *group = {};
            const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data_);
            if (found >= 2 && offsets[2] != PCRE2_UNSET) {
                *group = text.substr(offsets[2], offsets[3] - offsets[2]);
            }
        }
        return PatternMatch::Yes;
    }
    bool match(std::string_view text, std::string_view* group = nullptr) const {
        return test(text, group) == PatternMatch::Yes;
    }

    // The text of the group of that name in the last match of `text`, when
    // the pattern has one and it took part.
    std::optional<std::string_view> named(std::string_view text, const char* name) const {
        const int number =
            pcre2_substring_number_from_name(code_, reinterpret_cast<PCRE2_SPTR>(name));
        if (number < 0) {
            return std::nullopt;
        }
        const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data_);
        const auto index = static_cast<std::size_t>(2 * number);
        if (offsets[index] == PCRE2_UNSET) {
            return std::nullopt;
        }
        return text.substr(offsets[index], offsets[index + 1] - offsets[index]);
    }

  private:
    explicit Pattern(pcre2_code* code)
        : code_(code),
          data_(pcre2_match_data_create_from_pattern(code, nullptr)),
          context_(pcre2_match_context_create(nullptr)) {
        if (context_ == nullptr) {
            throw std::bad_alloc();
        }
        // A heading pattern needs a few hundred steps on a judged line
        // (256 bytes at most); the library's own limit of ten million lets
        // one line of a pattern that backtracks without end take seconds.
        pcre2_set_match_limit(context_, MatchLimit);
        pcre2_set_depth_limit(context_, DepthLimit);
    }

    static constexpr std::uint32_t MatchLimit = 100'000;
    static constexpr std::uint32_t DepthLimit = 10'000;

    pcre2_code* code_;
    pcre2_match_data* data_;
    pcre2_match_context* context_;
};

namespace {

using Kind = HeadingRule::Kind;

// What may stand before a heading's marks: blanks and an opening bracket.
#define OPEN R"(^[ \t\x{3000}]*[【\[［〔(（「『]?[ \t\x{3000}]*)"
#define NUMERAL \
    R"([0-9０-９零〇○一二两兩三四五六七八九十廿卅百千万萬壹贰貳叁參肆伍陆陸柒捌玖拾佰仟⼀⼆⼋⼗]+)"
#define BLANKS R"([ \t\x{3000}]*)"
// 正文 before the heading, as some sites put it: 正文 第一章, 【正文】第一章.
#define BODY_PREFIX R"((?:[【\[［]?正文[】\]］]?[ \t\x{3000}:：]*)?)"
// A volume named on the chapter's own line: 第一卷 风起 第一章, 卷一 第一章.
#define VOLUME_PREFIX                                                                 \
    "(?:(?:第" BLANKS "(?<pv>" NUMERAL ")" BLANKS "[卷部]|卷" BLANKS "(?<pw>" NUMERAL \
    "))[^第]{0,24}?)?"
#define CHAPTER_UNIT "[章节節回集篇话話]"
// A volume's mark that a chapter's follows on the same line is part of
// that chapter's heading.
#define NOT_CHAPTER_AFTER "(?![^第]{0,24}?第" BLANKS NUMERAL BLANKS CHAPTER_UNIT ")"
// The special headings, a blank allowed between their characters (楔 子).
#define SPECIALS                                                                         \
    "(?:楔" BLANKS "子|序" BLANKS "[章言幕]|引" BLANKS "[子言]|前" BLANKS "言|尾" BLANKS \
    "[声聲]|[后後]" BLANKS "[记記]|[终終]" BLANKS "章|大" BLANKS "结" BLANKS             \
    "局|完本感言|番" BLANKS "外|外" BLANKS "[传傳])"
// 番外一, 番外12: a special heading may be numbered.
#define SPECIAL_NUMBER R"([0-9０-９一二三四五六七八九十]*)"
// What follows a heading's marks, which judge() reads as its title.
#define REST "(?<rest>.*)$"

struct RuleText {
    Kind kind;
    std::string_view name;
    std::string_view label;
    std::string_view example;
    std::string_view pattern;
    std::string_view loose;  // empty: none
};

constexpr std::array<RuleText, 6> Rules{{
    {Kind::Specified, "specified", "第…章/节（默认）", "第十二章 出发", "", ""},
    {Kind::Chapters, "chapters", "章节回", "第一回　灵根育孕源流出　心性修持大道生",
     OPEN BODY_PREFIX "(?:" VOLUME_PREFIX "第" BLANKS "(?<n>" NUMERAL ")" BLANKS CHAPTER_UNIT
                      "|第" BLANKS "(?<vn>" NUMERAL ")" BLANKS "[卷部]"
                      "|" SPECIALS SPECIAL_NUMBER "(?=$|[ \\t\\x{3000}:：·、]))" REST,
     "第" BLANKS NUMERAL BLANKS "[章节節回集部篇话話卷]"},
    {Kind::Volumes, "volumes", "卷", "第一卷 潜龙",
     // A line that goes on to a chapter's mark is that chapter's.
     OPEN BODY_PREFIX "第" BLANKS "(?<vn>" NUMERAL ")" BLANKS "[卷部]" NOT_CHAPTER_AFTER REST,
     "第" BLANKS NUMERAL BLANKS "[卷部]" NOT_CHAPTER_AFTER},
    {Kind::Special, "special", "楔子、序章、尾声等", "楔子",
     OPEN SPECIALS SPECIAL_NUMBER "(?=$|[ \\t\\x{3000}:：·、])" REST, ""},
    {Kind::English, "english", "Chapter N", "Chapter 12",
     OPEN "(?i:chapter)[ \\t\\x{3000}]+([0-9]+|[IVXLCDMivxlcdm]+)\\b", ""},
    {Kind::Numbered, "numbered", "编号行", "12、重逢",
     R"(^[ \t\x{3000}]*([0-9０-９]+|[零〇一二两三四五六七八九十百千]+)[ \t\x{3000}]*[、．.])", ""},
}};

const RuleText& textOf(Kind kind) {
    for (const RuleText& rule : Rules) {
        if (rule.kind == kind) {
            return rule;
        }
    }
    static constexpr RuleText Custom{Kind::Custom, "custom", "自定义", "", "", ""};
    return Custom;
}

// A Roman numeral's value, for "Chapter XII".
std::optional<std::int64_t> romanNumber(std::string_view text) {
    std::int64_t total = 0;
    std::int64_t previous = 0;
    for (auto at = text.rbegin(); at != text.rend(); ++at) {
        std::int64_t value = 0;
        switch (*at | 0x20) {
            case 'i':
                value = 1;
                break;
            case 'v':
                value = 5;
                break;
            case 'x':
                value = 10;
                break;
            case 'l':
                value = 50;
                break;
            case 'c':
                value = 100;
                break;
            case 'd':
                value = 500;
                break;
            case 'm':
                value = 1000;
                break;
            default:
                return std::nullopt;
        }
        total += value < previous ? -value : value;
        previous = std::max(previous, value);
    }
    return total > 0 ? std::optional(total) : std::nullopt;
}

// The line without blanks at its ends (ASCII ones and the ideographic
// space).
std::string_view trimmed(std::string_view line) {
    const auto blank = [](std::string_view text, bool atEnd) {
        if (text.empty()) {
            return std::size_t{0};
        }
        const char last = atEnd ? text.back() : text.front();
        if (last == ' ' || last == '\t' || last == '\r') {
            return std::size_t{1};
        }
        constexpr std::string_view Ideographic = "\xE3\x80\x80";
        return (atEnd ? text.ends_with(Ideographic) : text.starts_with(Ideographic))
                   ? std::size_t{3}
                   : std::size_t{0};
    };
    for (std::size_t cut = blank(line, false); cut > 0; cut = blank(line, false)) {
        line.remove_prefix(cut);
    }
    for (std::size_t cut = blank(line, true); cut > 0; cut = blank(line, true)) {
        line.remove_suffix(cut);
    }
    return line;
}

std::size_t characters(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

// A title glued to its mark may hold a comma ("第十章风起，云涌"), but a
// longer line that does is a sentence.
constexpr std::size_t LongestCommaHeading = 20;

// Whether a line ends as a sentence does.
bool endsAsSentence(std::string_view line) {
    for (const std::string_view end : {"。", "！", "？", "…", "；", "，", "!", "?", ";", ","}) {
        if (line.ends_with(end)) {
            return true;
        }
    }
    return false;
}

// Whether a title set off from its mark ends as a statement does: a
// title may ask or exclaim (第一章 你是谁？ 第二章 狂！太狂了！) or trail
// off (……), but does not end in a full stop or a comma.
bool endsAsStatement(std::string_view title) {
    for (const std::string_view end : {"。", "；", "，", ";", ","}) {
        if (title.ends_with(end)) {
            return true;
        }
    }
    return false;
}

char32_t firstCharacter(std::string_view utf8) {
    if (utf8.empty()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length && i < utf8.size(); ++i) {
        c = (c << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    }
    return c;
}

// What may set a title off from its mark: blanks, colons, dots, dashes,
// and the brackets around the mark or the title.
constexpr std::u32string_view TitleSeparators = U" \t\x3000:：·、.．-—_】]］〕)）」』(（【[《“\"";
// Words that go on from a mark into a sentence, never into a title:
// 第一章的结尾, 第二节课, 第三回合, 第一章里.
constexpr std::u32string_view SentenceWords = U"的就是了也都还又才课合里过着便";

// Why what follows a heading's marks makes the line a sentence, if it does.
std::string_view sentenceAfterMarks(std::string_view rest, std::size_t lineCharacters) {
    if (rest.empty()) {
        return {};
    }
    const char32_t first = firstCharacter(rest);
    if (TitleSeparators.find(first) != std::u32string_view::npos) {
        return endsAsStatement(rest) ? "以句号等结尾，像句子" : "";
    }
    if (endsAsSentence(rest)) {
        return "以句号等结尾，像句子";
    }
    if (SentenceWords.find(first) != std::u32string_view::npos) {
        return "标记后紧接着正文，像句子";
    }
    if (lineCharacters > LongestCommaHeading && rest.find("，") != std::string_view::npos) {
        return "句中有逗号又长，像句子";
    }
    return {};
}

constexpr std::u32string_view SpecialStarts = U"楔序引前尾后後终終大完番外";
constexpr std::u32string_view NumeralStarts = U"零〇一二两三四五六七八九十百千０１２３４５６７８９";
constexpr std::u32string_view OpeningBrackets = U"【［〔（「『[(";

bool isDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

}  // namespace

LineStart lineStartOf(std::string_view utf8) {
    std::size_t at = 0;
    return lineStartFrom(
        utf8.find("第") != std::string_view::npos, [&]() -> std::optional<char32_t> {
            if (at >= utf8.size()) {
                return std::nullopt;
            }
            const auto lead = static_cast<unsigned char>(utf8[at]);
            const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
            for (std::size_t i = 1; i < length && at + i < utf8.size(); ++i) {
                c = (c << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
            }
            at += length;
            return c;
        });
}

bool mayStartHeading(char32_t c) {
    return c < 0x80 || c == U'第' || c == U'正' || c == U'卷' ||
           SpecialStarts.find(c) != std::u32string_view::npos ||
           NumeralStarts.find(c) != std::u32string_view::npos ||
           OpeningBrackets.find(c) != std::u32string_view::npos || c == U'\x3000';
}

HeadingRule::HeadingRule(Kind kind, std::unique_ptr<Pattern> pattern,
                         std::unique_ptr<Pattern> loose)
    : kind_(kind), pattern_(std::move(pattern)), loose_(std::move(loose)) {}
HeadingRule::HeadingRule(HeadingRule&&) noexcept = default;
HeadingRule& HeadingRule::operator=(HeadingRule&&) noexcept = default;
HeadingRule::~HeadingRule() = default;

std::vector<HeadingRule::Kind> HeadingRule::builtIn() {
    std::vector<Kind> kinds;
    for (const RuleText& rule : Rules) {
        kinds.push_back(rule.kind);
    }
    return kinds;
}

HeadingRule HeadingRule::make(Kind kind) {
    const RuleText& text = textOf(kind);
    std::string error;
    std::unique_ptr<Pattern> pattern;
    std::unique_ptr<Pattern> loose;
    if (!text.pattern.empty()) {
        pattern = Pattern::compile(text.pattern, error);
    }
    // The specified rule's own test is on bytes; its numbers are read as
    // the chapters rule reads them.
    if (kind == Kind::Specified) {
        loose =
            Pattern::compile("(?:第" BLANKS "(?<pv>" NUMERAL ")" BLANKS
                             "[卷部][^第]{0,24}?)?第" BLANKS "(?<n>" NUMERAL ")" BLANKS "[章节]",
                             error);
    } else if (!text.loose.empty()) {
        loose = Pattern::compile(text.loose, error);
    }
    return HeadingRule(kind, std::move(pattern), std::move(loose));
}

std::optional<HeadingRule> HeadingRule::custom(std::string_view pattern, std::string& error) {
    // An empty pattern matches every line: no rule for headings.
    if (pattern.empty()) {
        error = "正则表达式是空的";
        return std::nullopt;
    }
    auto compiled = Pattern::compile(pattern, error);
    if (!compiled) {
        return std::nullopt;
    }
    return HeadingRule(Kind::Custom, std::move(compiled), nullptr);
}

std::optional<HeadingRule::Kind> HeadingRule::named(std::string_view name) {
    for (const RuleText& rule : Rules) {
        if (rule.name == name) {
            return rule.kind;
        }
    }
    return std::nullopt;
}

std::string_view HeadingRule::name() const {
    return textOf(kind_).name;
}
std::string_view HeadingRule::label() const {
    return textOf(kind_).label;
}
std::string_view HeadingRule::example() const {
    return textOf(kind_).example;
}

bool HeadingRule::mayBeHeading(const LineStart& start, bool nearMisses) const {
    const char32_t c = start.first;
    // Most lines of a book: no rule but the user's own can take them.
    if (c == U'\xFFFD' && !start.holdsChapterStart) {
        return kind_ == Kind::Custom;
    }
    switch (kind_) {
        case Kind::Specified:
            return start.holdsChapterStart;
        case Kind::Chapters:
            // 正文 第一章 and 卷一 第一章 hold their 第 further on.
            return c == U'第' || SpecialStarts.find(c) != std::u32string_view::npos ||
                   ((c == U'正' || c == U'卷' || nearMisses) && start.holdsChapterStart);
        case Kind::Volumes:
            return c == U'第' || ((c == U'正' || nearMisses) && start.holdsChapterStart);
        case Kind::Special:
            return SpecialStarts.find(c) != std::u32string_view::npos;
        case Kind::English:
            return c == U'C' || c == U'c';
        case Kind::Numbered:
            return isDigit(c) || NumeralStarts.find(c) != std::u32string_view::npos;
        case Kind::Custom:
            return true;
    }
    return true;
}

namespace {

// The number a heading writes, or that it writes one that cannot be read.
void readNumber(std::optional<std::string_view> written, HeadingVerdict& verdict) {
    if (written && !written->empty()) {
        verdict.number = chapterNumber(*written);
        verdict.unreadableNumber = !verdict.number;
    }
}

// The volume a chapter's line names first, by either of its forms.
void readVolume(const Pattern& pattern, std::string_view line, HeadingVerdict& verdict) {
    auto written = pattern.named(line, "pv");
    if (!written) {
        written = pattern.named(line, "pw");
    }
    if (written) {
        verdict.volume = chapterNumber(*written);
    }
}

}  // namespace

HeadingVerdict HeadingRule::judge(std::string_view utf8Line, std::string_view gbkLine) const {
    HeadingVerdict verdict;
    // Bytes that are no UTF-8 are no heading; the patterns then need not
    // check each line again.
    if (utf8WellFormedPrefix(utf8Line) != utf8Line.size()) {
        return verdict;
    }
    std::string_view group;
    if (kind_ == Kind::Specified) {
        if (isChapterHeading(gbkLine)) {
            verdict.kind = HeadingVerdict::Kind::Heading;
            if (loose_->match(utf8Line)) {
                readNumber(loose_->named(utf8Line, "n"), verdict);
                readVolume(*loose_, utf8Line, verdict);
            }
        }
        return verdict;
    }
    const std::string_view line = trimmed(utf8Line);
    const PatternMatch matched = pattern_->test(line, &group);
    if (matched == PatternMatch::GaveUp) {
        verdict.gaveUp = true;
        return verdict;
    }
    if (matched == PatternMatch::No) {
        if (loose_ && characters(line) <= 4 * MaxHeadingCharacters && loose_->match(line)) {
            verdict.kind = HeadingVerdict::Kind::Rejected;
            verdict.reason = "标记不在行首，像正文";
        }
        return verdict;
    }
    verdict.kind = HeadingVerdict::Kind::Heading;
    // The built-in Chinese rules name their parts; the others number by
    // their first group.
    const std::optional<std::string_view> rest = pattern_->named(line, "rest");
    if (rest) {
        if (const auto volume = pattern_->named(line, "vn")) {
            verdict.level = HeadingLevel::Volume;
            readNumber(volume, verdict);
        } else {
            readNumber(pattern_->named(line, "n"), verdict);
            readVolume(*pattern_, line, verdict);
        }
    } else if (kind_ == Kind::English) {
        verdict.number = group.find_first_not_of("0123456789") == std::string_view::npos
                             ? chapterNumber(group)
                             : romanNumber(group);
    } else if (kind_ == Kind::Numbered) {
        readNumber(group, verdict);
    } else if (!group.empty()) {
        verdict.number = chapterNumber(group);
    }
    const std::size_t length = characters(line);
    std::string_view sentence;
    if (length > MaxHeadingCharacters) {
        sentence = "太长，像正文";
    } else if (rest) {
        sentence = sentenceAfterMarks(*rest, length);
    } else if (endsAsSentence(line)) {
        sentence = "以句号等结尾，像句子";
    } else if (length > LongestCommaHeading && line.find("，") != std::string_view::npos) {
        sentence = "句中有逗号又长，像句子";
    }
    if (!sentence.empty()) {
        verdict.kind = HeadingVerdict::Kind::Rejected;
        verdict.reason = sentence;
    }
    return verdict;
}

}  // namespace juanzhi
