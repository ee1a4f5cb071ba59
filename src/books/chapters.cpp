#include "books/chapters.h"

#include <algorithm>
#include <limits>
#include <new>

#include "books/book_encoding.h"
#include "books/book_lines.h"
#include "books/book_pass.h"
#include "platform/platform.h"

namespace juanzhi {

namespace {

using Kind = HeadingRule::Kind;

// Longer lines (in the book's encoding) are never judged by a rule: a
// heading of MaxHeadingCharacters takes at most this much, blanks and
// brackets included.
constexpr std::size_t MaxJudgedBytes = 256;
// What a preview shows of a heading or a rejected line, in characters.
constexpr std::size_t ShownCharacters = 60;
// A pattern that gives up on this many lines backtracks without end on
// the book's lines: run on, it would take minutes and judge nothing.
constexpr std::size_t GivenUpLines = 20;

std::string shortened(const std::string& utf8) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80 && count++ == ShownCharacters) {
            return utf8.substr(0, at) + "…";
        }
    }
    return utf8;
}

// The chapters' numbers as they run, chapter by chapter: what is in
// sequence and what is not. A chapter 1 after a volume heading, or on a
// line that names another volume than the one before, starts the count
// again.
class SequenceCheck {
  public:
    std::int64_t inSequence = 0;
    std::int64_t outOfSequence = 0;

    // Tells `warn` what a reader should look at, if anything.
    template <typename Warn>
    void see(const Chapter& chapter, Warn&& warn) {
        if (chapter.level == HeadingLevel::Volume) {
            if (chapter.number) {
                check(chapter, lastVolume_, "卷", false, warn);
            }
            newVolume_ = true;
            return;
        }
        if (chapter.volume && chapter.volume != lastNamedVolume_) {
            newVolume_ = newVolume_ || lastNamedVolume_.has_value();
            lastNamedVolume_ = chapter.volume;
        }
        if (chapter.number) {
            check(chapter, lastChapter_, "章", newVolume_, warn);
            newVolume_ = false;
        } else if (chapter.unreadableNumber) {
            // Taken as the one it most likely is, so that a gap after it is
            // found where it is.
            ++outOfSequence;
            warn([&] {
                return (lastChapter_ ? "第 " + std::to_string(*lastChapter_) + " 章之后的"
                                     : std::string()) +
                       "编号读不出：" + chapter.heading;
            });
            if (lastChapter_) {
                ++*lastChapter_;
            }
            newVolume_ = false;
        }
    }

  private:
    template <typename Warn>
    void check(const Chapter& chapter, std::optional<std::int64_t>& last, std::string_view unit,
               bool restartable, Warn& warn) {
        const std::int64_t n = *chapter.number;
        const auto named = [unit](std::int64_t number) {
            return "第 " + std::to_string(number) + " " + std::string(unit);
        };
        if (!last || n == *last + 1 || (restartable && n == 1)) {
            ++inSequence;
        } else {
            ++outOfSequence;
            const std::int64_t before = *last;
            warn([&] {
                if (n == before) {
                    return named(n) + "重复：" + chapter.heading;
                }
                return named(before) + "之后是" + named(n) + (n > before ? "：" : "，编号倒退：") +
                       chapter.heading;
            });
        }
        last = n;
    }

    std::optional<std::int64_t> lastChapter_;
    std::optional<std::int64_t> lastVolume_;
    std::optional<std::int64_t> lastNamedVolume_;
    bool newVolume_ = false;
};

// Where the pieces start, as the chapters come: one a chapter, one every N
// chapters, or as many chapters as fit in a size.
class PieceCuts {
  public:
    PieceCuts(const SplitOptions& options, bool bounded)
        : grouping_(options.grouping),
          every_(std::max<std::int64_t>(1, options.groupSize)),
          bounded_(bounded) {
        constexpr std::int64_t Kilobyte = 1024;
        const std::int64_t kilobytes = std::max<std::int64_t>(1, options.groupSize);
        limit_ = kilobytes > std::numeric_limits<std::int64_t>::max() / Kilobyte
                     ? std::numeric_limits<std::int64_t>::max()
                     : kilobytes * Kilobyte;
        cuts_.push_back(0);
    }

    void chapter(std::int64_t offset, bool startsPiece) {
        switch (grouping_) {
            case SplitOptions::Grouping::EachChapter:
                if (startsPiece) {
                    cut(offset);
                }
                break;
            case SplitOptions::Grouping::Chapters:
                // The text before the first heading and the first N chapters
                // make the first piece; a cut waits for a chapter that may
                // start one.
                if (inPiece_ >= every_ && startsPiece) {
                    cut(offset);
                    inPiece_ = 0;
                }
                ++inPiece_;
                break;
            case SplitOptions::Grouping::Kilobytes:
                if (startsPiece) {
                    end(offset);
                }
                break;
        }
    }

    // The pieces, the book's size given: all of them, or a preview's first.
    std::vector<std::int64_t> finish(std::int64_t size, std::int64_t& pieceCount) {
        if (grouping_ == SplitOptions::Grouping::Kilobytes) {
            end(size);
        }
        pieceCount = cutCount_ + 1;
        if (cuts_.size() <= static_cast<std::size_t>(cutCount_)) {
            return std::move(cuts_);  // the rest were counted, not kept
        }
        cuts_.push_back(size);
        return std::move(cuts_);
    }

  private:
    // Cut before the chapter that would take a piece past the size.
    void end(std::int64_t at) {
        if (at - start_ > limit_ && previous_ > start_) {
            cut(previous_);
            start_ = previous_;
        }
        previous_ = at;
    }

    void cut(std::int64_t at) {
        ++cutCount_;
        if (!bounded_ || cuts_.size() <= KeptPieces) {
            cuts_.push_back(at);
        }
    }

    SplitOptions::Grouping grouping_;
    std::int64_t every_;
    std::int64_t limit_ = 0;
    bool bounded_;
    std::vector<std::int64_t> cuts_;
    std::int64_t cutCount_ = 0;  // cuts after the book's start
    std::int64_t inPiece_ = 0;
    std::int64_t start_ = 0;
    std::int64_t previous_ = 0;
};

// One rule's findings during the scan.
struct RuleFindings {
    HeadingRule rule;
    std::int64_t headings = 0;
    std::int64_t doubtful = 0;
    std::vector<Chapter> chapters;  // the first KeptChapters, for a preview
    std::vector<ChapterWarning> warnings;
    std::int64_t warningCount = 0;
    std::vector<RejectedLine> rejected;
    std::int64_t rejectedCount = 0;
    std::int64_t keptGbk = 0;  // where the last kept heading is, in GBK bytes
    SequenceCheck sequence;
    std::optional<PieceCuts> cuts;      // when the pieces are wanted of this rule
    std::string pattern;                // the user's, for a custom rule
    std::vector<std::int64_t> givenUp;  // lines the user's pattern gave up on

    explicit RuleFindings(HeadingRule made) : rule(std::move(made)) {}

    // `text` makes the warning's text; it is called only for one kept.
    template <typename Text>
    void warn(std::int64_t line, Text&& text, bool keepTexts) {
        ++warningCount;
        if (keepTexts && warnings.size() < KeptWarnings) {
            warnings.push_back({line, text()});
        }
    }

    RuleScore score() const {
        return {rule.kind(), headings, sequence.inSequence, sequence.outOfSequence, doubtful};
    }
};

// Chapters much shorter or longer than the book's usual one: a heading
// found in the text, or one missed. Judged on the chapters a preview keeps.
void checkSizes(RuleFindings& found) {
    std::vector<std::int64_t> sizes;
    for (const Chapter& chapter : found.chapters) {
        if (chapter.level == HeadingLevel::Chapter) {
            sizes.push_back(chapter.size);
        }
    }
    if (sizes.size() < 3) {
        return;
    }
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2),
                     sizes.end());
    const std::int64_t median = sizes[sizes.size() / 2];
    for (const Chapter& chapter : found.chapters) {
        if (chapter.level != HeadingLevel::Chapter) {
            continue;
        }
        if (chapter.size * 8 < median && chapter.size < 1024) {
            found.warn(
                chapter.line,
                [&] {
                    return "这一章很短（" + std::to_string(chapter.size) + " 字节）：" +
                           chapter.heading;
                },
                true);
        } else if (chapter.size > median * 8 && chapter.size > 64 * 1024) {
            found.warn(
                chapter.line,
                [&] {
                    return "这一章很长（" + std::to_string(chapter.size / 1024) +
                           " KB），可能漏了标题：" + chapter.heading;
                },
                true);
        }
    }
}

std::string quoted(Kind kind) {
    return "“" + std::string(HeadingRule::make(kind).label()) + "”";
}

// Which rule the automatic choice keeps, and why, in words a reader
// follows. Where the book numbers its chapters, the rule whose numbers run
// best: a heading in sequence counts for it, one out of sequence or one
// that reads as body text against it. Where no rule's numbers run (a list
// of headings from many books), the rule that finds the most headings
// that read as headings. Never a rule that found nothing while another
// found some; a tie goes to the rule that finds more, then to 章节回.
std::size_t chooseRule(const std::vector<RuleFindings>& rules, std::string& why) {
    const auto value = [](const RuleScore& s) {
        return s.inSequence - s.outOfSequence - s.doubtful;
    };
    const auto preference = [](Kind kind) { return kind == Kind::Chapters ? 0 : 1; };
    std::vector<RuleScore> scores;
    for (const RuleFindings& found : rules) {
        scores.push_back(found.score());
    }
    bool numbered = false;
    for (const RuleScore& s : scores) {
        numbered = numbered || (s.headings > 0 && value(s) > 0);
    }
    const auto better = [&](const RuleScore& a, const RuleScore& b) {
        if ((a.headings > 0) != (b.headings > 0)) {
            return a.headings > 0;
        }
        if (numbered && value(a) != value(b)) {
            return value(a) > value(b);
        }
        const std::int64_t clearA = a.headings - 2 * a.doubtful;
        const std::int64_t clearB = b.headings - 2 * b.doubtful;
        if (clearA != clearB) {
            return clearA > clearB;
        }
        return preference(a.rule) < preference(b.rule);
    };
    std::size_t chosen = 0;
    for (std::size_t index = 1; index < scores.size(); ++index) {
        if (better(scores[index], scores[chosen])) {
            chosen = index;
        }
    }
    const RuleScore& best = scores[chosen];
    if (best.headings == 0) {
        why = "没有一个规则找到章节。";
        return chosen;
    }
    // The runner-up, to say what the choice was made against.
    std::optional<std::size_t> second;
    for (std::size_t index = 0; index < scores.size(); ++index) {
        if (index != chosen && scores[index].headings > 0 &&
            (!second || better(scores[index], scores[*second]))) {
            second = index;
        }
    }
    const auto counts = [](const RuleScore& s) {
        std::string text = std::to_string(s.headings) + " 个标题";
        if (s.inSequence > 0) {
            text += "，" + std::to_string(s.inSequence) + " 个编号接着上一个";
        }
        if (s.doubtful > 0) {
            text += "，" + std::to_string(s.doubtful) + " 个像正文";
        }
        return text;
    };
    const auto same = [](const RuleScore& a, const RuleScore& b) {
        return a.headings == b.headings && a.inSequence == b.inSequence &&
               a.outOfSequence == b.outOfSequence && a.doubtful == b.doubtful;
    };
    if (second && best.rule == Kind::Chapters && same(best, scores[*second])) {
        // Both found the same lines: the one that knows more kinds of
        // heading is kept.
        why = "选了" + quoted(best.rule) + "：它和" + quoted(scores[*second].rule) +
              "找到的一样（" + counts(best) + "），而它还认得回、集、楔子、尾声等标题。";
        return chosen;
    }
    if (numbered) {
        why = "选了" + quoted(best.rule) + "：它的编号最连贯（" + counts(best) + "）";
    } else {
        why = "书中标题的编号不成顺序，选了找到标题最多的" + quoted(best.rule) + "（" +
              counts(best) + "）";
    }
    if (second) {
        why += "；其次是" + quoted(scores[*second].rule) + "（" + counts(scores[*second]) + "）";
    }
    why += "。";
    return chosen;
}

// What a preview shows of a line too long for the rules to judge, which
// only the specified rule takes: its start.
std::string shownLongLine(const LineReader& lines, const ScannedLine& line) {
    constexpr std::size_t Shown = 4 * ShownCharacters;
    const std::string_view part = line.head.substr(0, Shown + 1);
    const std::size_t end = part.size() <= Shown ? part.size() : lines.wholeUpTo(part, 0);
    const auto utf8 = lines.utf8Text(part.substr(0, end));
    std::string shown = utf8 ? shortened(*utf8) : std::string();
    return shown.ends_with("…") ? shown : shown + "…";
}

// Scans the book once with each of `rules`; the book's size, or nothing
// when it cannot be read, or when a pattern proved too slow (`slow`).
std::optional<std::int64_t> scanWith(const platform::OsFile& book, Encoding encoding,
                                     std::int64_t start, std::vector<RuleFindings>& rules,
                                     bool keepTexts, bool numbersWanted) {
    // The 章节回 rule's view of the lines the specified rule takes, which
    // tells a heading from a body line that holds the marks (第二节课).
    std::optional<HeadingRule> second;
    for (const RuleFindings& found : rules) {
        if (found.rule.kind() == Kind::Specified && numbersWanted) {
            second = HeadingRule::make(Kind::Chapters);
        }
    }
    const LineReader lines(encoding.charset);
    return scanLines(book, lines, start, [&](const ScannedLine& line) {
        std::optional<LineStart> lineStart;
        std::optional<std::optional<std::string>> gbk;
        std::optional<std::optional<std::string>> utf8;
        const bool judged = line.whole && line.bytes.size() <= MaxJudgedBytes;
        for (RuleFindings& found : rules) {
            const bool specified = found.rule.kind() == Kind::Specified;
            if ((specified ? !line.specifiedHeading : !judged) ||
                found.givenUp.size() >= GivenUpLines) {
                continue;
            }
            // A line the split would not judge may still be shown as a
            // sentence holding the marks, but never taken as a heading:
            // the preview cuts where the split cuts.
            bool plausible = true;
            if (!specified) {
                if (!lineStart) {
                    lineStart = lines.lineStart(line.bytes, line.holdsChapterStart);
                }
                plausible = found.rule.mayBeHeading(*lineStart, false);
                if (!plausible && !(keepTexts && found.rule.mayBeHeading(*lineStart, true))) {
                    continue;
                }
            }
            if (!utf8 && (numbersWanted || !specified)) {
                utf8 = judged ? lines.utf8Text(line.bytes) : std::optional<std::string>();
            }
            HeadingVerdict verdict;
            std::string_view doubt;
            if (specified) {
                // The scan has judged it; only its number is read here, and
                // only this rule reads the line's GBK form.
                verdict.kind = HeadingVerdict::Kind::Heading;
                if (numbersWanted && judged && *utf8) {
                    if (!gbk) {
                        gbk = lines.gbkText(line.bytes);
                    }
                    if (*gbk) {
                        const HeadingVerdict read = found.rule.judge(**utf8, **gbk);
                        verdict.number = read.number;
                        verdict.unreadableNumber = read.unreadableNumber;
                        verdict.volume = read.volume;
                    }
                    const HeadingVerdict other = second->judge(**utf8, {});
                    if (other.kind == HeadingVerdict::Kind::Rejected) {
                        doubt = other.reason;
                    } else if (other.kind == HeadingVerdict::Kind::NotHeading) {
                        doubt = "不像章节标题";
                    }
                } else if (numbersWanted) {
                    doubt = "太长，像正文";
                }
            } else if (!*utf8) {
                continue;
            } else {
                verdict = found.rule.judge(**utf8, {});
            }
            if (verdict.gaveUp) {
                found.givenUp.push_back(line.number);
                found.warn(
                    line.number,
                    [&] {
                        return "正则表达式“" + found.pattern + "”在这一行回溯太多，没能判断：" +
                               shortened(**utf8);
                    },
                    keepTexts);
                continue;
            }
            if (verdict.kind == HeadingVerdict::Kind::Rejected) {
                ++found.rejectedCount;
                if (keepTexts && found.rejected.size() < KeptRejections) {
                    found.rejected.push_back(
                        {line.number, shortened(**utf8), std::string(verdict.reason)});
                }
                continue;
            }
            if (verdict.kind != HeadingVerdict::Kind::Heading || !plausible) {
                continue;
            }
            Chapter chapter;
            if (line.gbkOffset - found.keptGbk >= MinimumPieceBytes) {
                found.keptGbk = line.gbkOffset;
            } else {
                // Too close to the heading before it (a volume's first
                // chapter) or to the book's start: a chapter all the same,
                // in the piece before it.
                chapter.startsPiece = false;
            }
            chapter.offset = line.offset;
            chapter.line = line.number;
            chapter.number = verdict.number;
            chapter.unreadableNumber = verdict.unreadableNumber;
            chapter.volume = verdict.volume;
            chapter.level = verdict.level;
            if (keepTexts) {
                chapter.heading = utf8 && *utf8 ? shortened(**utf8) : shownLongLine(lines, line);
            }
            if (!doubt.empty()) {
                ++found.doubtful;
                found.warn(
                    line.number,
                    [&] { return "可能是正文（" + std::string(doubt) + "）：" + chapter.heading; },
                    keepTexts);
            }
            found.sequence.see(chapter,
                               [&](auto text) { found.warn(line.number, text, keepTexts); });
            if (found.cuts) {
                found.cuts->chapter(chapter.offset, chapter.startsPiece);
            }
            // The size of the chapter before, when it is kept.
            if (!found.chapters.empty() &&
                found.chapters.size() == static_cast<std::size_t>(found.headings)) {
                found.chapters.back().size = chapter.offset - found.chapters.back().offset;
            }
            ++found.headings;
            if (keepTexts && found.chapters.size() < KeptChapters) {
                found.chapters.push_back(std::move(chapter));
            }
        }
    });
}

std::vector<RuleFindings> rulesFor(const SplitOptions& options, std::string& error) {
    std::vector<RuleFindings> rules;
    if (options.automatic) {
        for (const Kind kind : HeadingRule::builtIn()) {
            rules.emplace_back(HeadingRule::make(kind));
        }
    } else if (options.rule == Kind::Custom) {
        auto custom = HeadingRule::custom(options.pattern, error);
        if (custom) {
            rules.emplace_back(std::move(*custom)).pattern = options.pattern;
        }
    } else {
        rules.emplace_back(HeadingRule::make(options.rule));
    }
    return rules;
}

ChapterPlan planWith(const platform::OsFile& book, const ByteText& bookPath, Encoding encoding,
                     std::int64_t start, const SplitOptions& options, bool keepTexts) {
    ChapterPlan plan;
    plan.encoding = encoding;
    std::string error;
    std::vector<RuleFindings> rules = rulesFor(options, error);
    if (rules.empty()) {
        plan.failure = Failure{bookPath, Problem::BadPattern};
        plan.warnings.push_back({0, error});
        plan.warningCount = 1;
        return plan;
    }
    // A split of a rule chosen automatically scans twice: once to choose,
    // holding only counts, and once to cut by the chosen rule, so that no
    // rule keeps a list of cuts it may not need. A preview keeps its
    // bounded lists for every rule and scans once.
    const bool twoScans = options.automatic && !keepTexts;
    if (!twoScans) {
        for (RuleFindings& found : rules) {
            found.cuts.emplace(options, keepTexts);
        }
    }
    // Numbers are read (which needs the line in UTF-8) only where they
    // are used: to choose a rule, or to show them.
    const bool numbersWanted = keepTexts || options.automatic;
    auto size = scanWith(book, encoding, start, rules, keepTexts, numbersWanted);
    std::size_t chosen = 0;
    if (size && options.automatic) {
        chosen = chooseRule(rules, plan.choice);
        for (const RuleFindings& found : rules) {
            plan.scores.push_back(found.score());
        }
    }
    if (size && twoScans) {
        RuleFindings again(HeadingRule::make(rules[chosen].rule.kind()));
        again.cuts.emplace(options, false);
        rules.clear();
        rules.push_back(std::move(again));
        chosen = 0;
        size = scanWith(book, encoding, start, rules, false, false);
    }
    if (!size) {
        plan.failure = Failure{bookPath, Problem::CannotRead};
        return plan;
    }
    RuleFindings& found = rules[chosen];
    if (found.givenUp.size() >= GivenUpLines) {
        std::string lines;
        for (std::size_t n = 0; n < 5; ++n) {
            lines += (n == 0 ? "第 " : "、") + std::to_string(found.givenUp[n]);
        }
        plan.failure = Failure{bookPath, Problem::SlowPattern};
        plan.warnings = {{0, "正则表达式“" + found.pattern + "”太慢：在 " +
                                 std::to_string(GivenUpLines) + " 行上回溯太多（" + lines +
                                 " 行……），已停止。请改写它，避免嵌套的重复，如 (a+)+"}};
        plan.warningCount = 1;
        return plan;
    }
    if (keepTexts) {
        if (!found.chapters.empty() &&
            found.chapters.size() == static_cast<std::size_t>(found.headings)) {
            found.chapters.back().size = *size - found.chapters.back().offset;
        }
        checkSizes(found);
        std::stable_sort(
            found.warnings.begin(), found.warnings.end(),
            [](const ChapterWarning& a, const ChapterWarning& b) { return a.line < b.line; });
    }
    plan.rule = found.rule.kind();
    plan.chapterCount = found.headings;
    plan.chapters = std::move(found.chapters);
    plan.rejected = std::move(found.rejected);
    plan.rejectedCount = found.rejectedCount;
    plan.warnings = std::move(found.warnings);
    plan.warningCount = found.warningCount;
    plan.boundaries = found.cuts->finish(*size, plan.pieceCount);
    return plan;
}

}  // namespace

ChapterPlan planChapters(const platform::OsFile& book, const ByteText& bookPath, Encoding encoding,
                         std::int64_t start, const SplitOptions& options, bool keepTexts) {
    try {
        return planWith(book, bookPath, encoding, start, options, keepTexts);
    } catch (const std::bad_alloc&) {
        ChapterPlan plan;
        plan.failure = Failure{bookPath, Problem::OutOfMemory};
        return plan;
    }
}

ChapterPlan planSplit(const ByteText& bookPath, const SplitOptions& options,
                      std::optional<Encoding> told) {
    const auto opened =
        platform::openFile(bookPath, platform::Access::ReadOnly, platform::Creation::MustExist);
    if (!opened.file) {
        ChapterPlan plan;
        plan.failure = Failure{bookPath, readProblem(opened.error)};
        return plan;
    }
    BlockBuffer block;
    const BookReading found = checkBook(*opened.file, block, told);
    if (found.problem) {
        ChapterPlan plan;
        plan.failure = Failure{bookPath, *found.problem};
        return plan;
    }
    return planChapters(*opened.file, bookPath, *found.encoding,
                        static_cast<std::int64_t>(byteOrderMark(*found.encoding).size()), options,
                        true);
}

}  // namespace juanzhi
