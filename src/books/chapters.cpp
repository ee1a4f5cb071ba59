#include "books/chapters.h"

#include <algorithm>
#include <limits>
#include <new>

#include "books/book_encoding.h"
#include "books/book_lines.h"
#include "books/book_pass.h"
#include "core/platform.h"

namespace juanzhi {

namespace {

using Kind = HeadingRule::Kind;

// Longer lines (in the book's encoding) are never judged by a rule: a
// heading of MaxHeadingCharacters takes at most this much, blanks and
// brackets included.
constexpr std::size_t MaxJudgedBytes = 256;
// What a preview shows of a heading or a rejected line, in characters.
constexpr std::size_t ShownCharacters = 60;

std::string shortened(const std::string& utf8) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80 && count++ == ShownCharacters) {
            return utf8.substr(0, at) + "…";
        }
    }
    return utf8;
}

// One rule's findings during the scan.
struct RuleFindings {
    HeadingRule rule;
    std::vector<Chapter> chapters;  // kept ones only
    std::vector<RejectedLine> rejected;
    std::int64_t rejectedCount = 0;
    std::int64_t keptGbk = 0;  // where the last kept heading is, in GBK bytes

    explicit RuleFindings(HeadingRule made) : rule(std::move(made)) {}
};

// The chapters' numbers as they run: what is in sequence and what is not.
// A chapter 1 after a volume heading starts the count again.
struct Sequence {
    std::int64_t inSequence = 0;
    std::vector<ChapterWarning> warnings;
};

Sequence checkSequence(const std::vector<Chapter>& chapters, bool keepTexts) {
    Sequence sequence;
    std::optional<std::int64_t> lastChapter;
    std::optional<std::int64_t> lastVolume;
    bool newVolume = false;
    const auto check = [&](const Chapter& chapter, std::optional<std::int64_t>& last,
                           std::string_view unit, bool restartable) {
        const std::int64_t n = *chapter.number;
        const auto warn = [&](std::string text) {
            if (keepTexts) {
                sequence.warnings.push_back({chapter.line, std::move(text)});
            } else {
                sequence.warnings.push_back({chapter.line, {}});
            }
        };
        const std::string previous =
            last ? "第 " + std::to_string(*last) + " " + std::string(unit) : std::string();
        const std::string current = "第 " + std::to_string(n) + " " + std::string(unit);
        if (!last || n == *last + 1 || (restartable && n == 1)) {
            ++sequence.inSequence;
        } else if (n == *last) {
            warn(current + "重复：" + chapter.heading);
        } else if (n > *last) {
            warn(previous + "之后是" + current + "：" + chapter.heading);
        } else {
            warn(previous + "之后是" + current + "，编号倒退：" + chapter.heading);
        }
        last = n;
    };
    for (const Chapter& chapter : chapters) {
        if (chapter.level == HeadingLevel::Volume) {
            if (chapter.number) {
                check(chapter, lastVolume, "卷", false);
            }
            newVolume = true;
            continue;
        }
        if (chapter.number) {
            check(chapter, lastChapter, "章", newVolume);
            newVolume = false;
        }
    }
    return sequence;
}

// Chapters much shorter or longer than the book's usual one: a heading
// found in the text, or one missed.
void checkSizes(const std::vector<Chapter>& chapters, std::vector<ChapterWarning>& warnings) {
    std::vector<std::int64_t> sizes;
    for (const Chapter& chapter : chapters) {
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
    for (const Chapter& chapter : chapters) {
        if (chapter.level != HeadingLevel::Chapter) {
            continue;
        }
        if (chapter.size * 8 < median && chapter.size < 1024) {
            warnings.push_back({chapter.line, "这一章很短（" + std::to_string(chapter.size) +
                                                  " 字节）：" + chapter.heading});
        } else if (chapter.size > median * 8 && chapter.size > 64 * 1024) {
            warnings.push_back({chapter.line, "这一章很长（" + std::to_string(chapter.size / 1024) +
                                                  " KB），可能漏了标题：" + chapter.heading});
        }
    }
}

std::vector<std::int64_t> groupedBoundaries(const std::vector<Chapter>& chapters, std::int64_t size,
                                            const SplitOptions& options) {
    std::vector<std::int64_t> cuts{0};
    switch (options.grouping) {
        case SplitOptions::Grouping::EachChapter:
            for (const Chapter& chapter : chapters) {
                if (chapter.startsPiece) {
                    cuts.push_back(chapter.offset);
                }
            }
            break;
        case SplitOptions::Grouping::Chapters: {
            // The text before the first heading and the first N chapters make
            // the first piece; a cut waits for a chapter that may start one.
            const std::int64_t every = std::max<std::int64_t>(1, options.groupSize);
            std::int64_t inPiece = 0;
            for (const Chapter& chapter : chapters) {
                if (inPiece >= every && chapter.startsPiece) {
                    cuts.push_back(chapter.offset);
                    inPiece = 0;
                }
                ++inPiece;
            }
            break;
        }
        case SplitOptions::Grouping::Kilobytes: {
            // Cut before the chapter that would take a piece past the size.
            constexpr std::int64_t Kilobyte = 1024;
            const std::int64_t kilobytes = std::max<std::int64_t>(1, options.groupSize);
            const std::int64_t limit =
                kilobytes > std::numeric_limits<std::int64_t>::max() / Kilobyte
                    ? std::numeric_limits<std::int64_t>::max()
                    : kilobytes * Kilobyte;
            std::int64_t start = 0;
            std::int64_t previous = 0;
            std::vector<std::int64_t> ends;
            for (const Chapter& chapter : chapters) {
                if (chapter.startsPiece) {
                    ends.push_back(chapter.offset);
                }
            }
            ends.push_back(size);
            for (const std::int64_t end : ends) {
                if (end - start > limit && previous > start) {
                    cuts.push_back(previous);
                    start = previous;
                }
                previous = end;
            }
            break;
        }
    }
    cuts.push_back(size);
    return cuts;
}

ChapterPlan planWith(const platform::OsFile& book, const ByteText& bookPath, Encoding encoding,
                     std::int64_t start, const SplitOptions& options, bool keepTexts) {
    ChapterPlan plan;
    plan.encoding = encoding;
    std::vector<RuleFindings> rules;
    if (options.automatic) {
        for (const Kind kind : HeadingRule::builtIn()) {
            rules.emplace_back(HeadingRule::make(kind));
        }
    } else if (options.rule == Kind::Custom) {
        std::string error;
        auto custom = HeadingRule::custom(options.pattern, error);
        if (!custom) {
            plan.failure = Failure{bookPath, Problem::BadPattern};
            plan.warnings.push_back({0, error});
            return plan;
        }
        rules.emplace_back(std::move(*custom));
    } else {
        rules.emplace_back(HeadingRule::make(options.rule));
    }
    // Numbers are read (which needs the line in UTF-8) only where they
    // are used: to choose a rule, or to show them.
    const bool numbersWanted = keepTexts || options.automatic;

    const LineReader lines(encoding.charset);
    const auto size = scanLines(book, lines, start, [&](const ScannedLine& line) {
        std::optional<LineStart> lineStart;
        std::optional<std::optional<std::string>> gbk;
        std::optional<std::optional<std::string>> utf8;
        const bool judged = line.whole && line.bytes.size() <= MaxJudgedBytes;
        for (RuleFindings& found : rules) {
            const bool specified = found.rule.kind() == Kind::Specified;
            if (specified ? !line.specifiedHeading : !judged) {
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
            if (specified) {
                // The scan has judged it; only its number is read here, and
                // only this rule reads the line's GBK form.
                verdict.kind = HeadingVerdict::Kind::Heading;
                if (numbersWanted && judged && *utf8) {
                    if (!gbk) {
                        gbk = lines.gbkText(line.bytes);
                    }
                    if (*gbk) {
                        verdict.number = found.rule.judge(**utf8, **gbk).number;
                    }
                }
            } else if (!*utf8) {
                continue;
            } else {
                verdict = found.rule.judge(**utf8, {});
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
            chapter.level = verdict.level;
            if (keepTexts && utf8 && *utf8) {
                chapter.heading = shortened(**utf8);
            }
            found.chapters.push_back(std::move(chapter));
        }
    });
    if (!size) {
        plan.failure = Failure{bookPath, Problem::CannotRead};
        return plan;
    }
    for (RuleFindings& found : rules) {
        for (std::size_t index = 0; index < found.chapters.size(); ++index) {
            const std::int64_t end =
                index + 1 < found.chapters.size() ? found.chapters[index + 1].offset : *size;
            found.chapters[index].size = end - found.chapters[index].offset;
        }
    }

    // The rule whose numbers run best; the specified one unless another
    // does better.
    std::size_t chosen = 0;
    std::int64_t best = 0;
    for (std::size_t index = 0; index < rules.size(); ++index) {
        const Sequence sequence = checkSequence(rules[index].chapters, false);
        RuleScore score;
        score.rule = rules[index].rule.kind();
        score.headings = static_cast<std::int64_t>(rules[index].chapters.size());
        score.inSequence = sequence.inSequence;
        score.outOfSequence = static_cast<std::int64_t>(sequence.warnings.size());
        const std::int64_t value = score.inSequence - score.outOfSequence;
        if (value > best) {
            best = value;
            chosen = index;
        }
        if (options.automatic) {
            plan.scores.push_back(score);
        }
    }
    RuleFindings& found = rules[chosen];
    plan.rule = found.rule.kind();
    plan.rejected = std::move(found.rejected);
    plan.rejectedCount = found.rejectedCount;
    if (keepTexts) {
        plan.warnings = checkSequence(found.chapters, true).warnings;
        checkSizes(found.chapters, plan.warnings);
        std::stable_sort(
            plan.warnings.begin(), plan.warnings.end(),
            [](const ChapterWarning& a, const ChapterWarning& b) { return a.line < b.line; });
    }
    plan.boundaries = groupedBoundaries(found.chapters, *size, options);
    plan.chapters = std::move(found.chapters);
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
