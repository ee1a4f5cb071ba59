#include "cli/commands.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "books/book_encoding.h"
#include "books/chapters.h"
#include "books/convert.h"
#include "books/encoding_labels.h"
#include "books/file_name.h"
#include "books/merge.h"
#include "books/rename.h"
#include "books/replace.h"
#include "cli/help_text.h"
#include "cli/progress_line.h"
#include "encoding/code_page.h"
#include "encoding/encoding_detector.h"
#include "encoding/unicode.h"
#include "platform/platform.h"

namespace juanzhi::cli {

namespace {

constexpr std::string_view Arrow = " → ";
// A book listed again: its one change was made where it was listed first.
constexpr std::string_view Repeated = ": 重复列出，只处理一次";

// Characters a name may hold that would act on the terminal or break the
// report's line: C0 and C1 controls (CSI among them), marks that turn the
// direction of what follows, and the line and paragraph separators.
bool actsOnTerminal(char32_t point) {
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x061C || point == 0x200E ||
           point == 0x200F || (point >= 0x2028 && point <= 0x202E) ||
           (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

std::string escaped(std::string_view utf8) {
    std::string line;
    line.reserve(utf8.size());
    constexpr std::string_view Hex = "0123456789abcdef";
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t length =
            std::clamp<std::size_t>(utf8SequenceLength(lead), 1, utf8.size() - at);
        char32_t point = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t i = 1; i < length; ++i) {
            point = point << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3Fu);
        }
        if (!actsOnTerminal(point)) {
            line.append(utf8, at, length);
        } else if (point == '\r' || point == '\n' || point == '\t') {
            line += point == '\r' ? "\\r" : point == '\n' ? "\\n" : "\\t";
        } else if (point < 0x80) {
            line.append("\\x").push_back(Hex[point >> 4]);
            line.push_back(Hex[point & 0xF]);
        } else {
            line += "\\u";
            for (const int shift : {12, 8, 4, 0}) {
                line.push_back(Hex[(point >> shift) & 0xF]);
            }
        }
        at += length;
    }
    return line;
}

namespace {

std::string shown(const ByteText& path) {
    return escaped(codePageToUtf8Shown(path));  // well formed
}

// A book's path, and its encoding where that is not GBK.
std::string shown(const ByteText& path, Encoding encoding) {
    std::string line = shown(path);
    if (encoding != Encoding{}) {
        line.append(" [").append(encodingLabel(encoding)).append("]");
    }
    return line;
}

// The lines of one run: what was done on `out`, what failed on `err`, and
// the progress line kept out of their way.
class BatchReport {
  public:
    BatchReport(const Console& console, std::size_t books)
        : console_(console), progress_(console.err, console.errIsTerminal, books), books_(books) {}

    // For the jobs: `from` for every book, and a stop requested once the
    // report can no longer be written (a book done without a word of it
    // would look undone, so none is begun after).
    BatchControl control(std::optional<Encoding> from) {
        told_ = from;
        return {&stop_, std::vector<std::optional<Encoding>>(from ? books_ : 0, from)};
    }

    // Where the user named an encoding that the book's bytes say is not
    // its own, each line about the book says so: it is likely why a job
    // failed, found nothing, or gave an odd name.
    std::string toldNote(const ByteText& book) const {
        const auto disagreement = told_ ? toldDisagreement(book, *told_) : std::nullopt;
        return disagreement ? "（" + *disagreement + "）" : std::string();
    }
    bool stopped() const { return stop_.requested(); }

    void done(std::string_view line) {
        progress_.clear();
        console_.out << line << '\n';
    }

    void failed(const Failure& failure, Encoding encoding = {}) {
        progress_.clear();
        // What was done so far comes first, as it happened.
        console_.out.flush();
        console_.err << shown(failure.path, encoding) << ": " << problemText(failure.problem)
                     << (failure.problem == Problem::notTold({}, {}) ? std::string()
                                                                     : toldNote(failure.path))
                     << '\n';
        anyFailed_ = true;
    }

    void failed(const std::vector<Failure>& failures) {
        for (const Failure& failure : failures) {
            failed(failure);
        }
    }

    // One book of a job as its outcome says: failed (named where it is
    // now), listed again, or done with the line `doneLine` makes.
    template <typename DoneLine>
    void book(const ByteText& book, const BookOutcome& outcome, DoneLine doneLine) {
        // A second name of a changed book is listed again, but keeps the
        // old text: that is a failure to say, not a repeat.
        if (outcome.problem) {
            failed({outcome.path.empty() ? book : outcome.path, *outcome.problem},
                   outcome.encoding);
        } else if (outcome.repeated) {
            done(shown(book).append(Repeated));
        } else {
            done(doneLine() + toldNote(outcome.path.empty() ? book : outcome.path));
        }
        advance();
    }

    void advance() {
        progress_.advance();
        ++reported_;
        if (reportLost()) {
            stop_.request();
        }
    }

    int exitCode() {
        progress_.clear();
        console_.out.flush();
        if (reportLost()) {
            // Standard error may still take it, where standard output failed.
            console_.err.clear();
            console_.err << "无法写出报告，已停止";
            if (reported_ < books_) {
                console_.err << "：已处理 " << reported_ << " 本，未处理 " << books_ - reported_
                             << " 本";
            }
            console_.err << '\n';
            return ReportLost;
        }
        return anyFailed_ ? SomeBooksFailed : AllDone;
    }

  private:
    bool reportLost() const { return console_.out.bad() || console_.err.bad(); }

    const Console& console_;
    ProgressLine progress_;
    std::size_t books_;
    std::size_t reported_ = 0;
    bool anyFailed_ = false;
    BatchStop stop_;
    std::optional<Encoding> told_;
};

}  // namespace

int renameCommand(const std::vector<ByteText>& books, std::optional<Encoding> from,
                  const Console& console) {
    BatchReport report(console, books.size());
    // The whole batch at once, so that its renames reach the disk together;
    // each line still comes as soon as its book is known.
    renameBooks(
        books,
        [&report](const ByteText& book, const BookOutcome& result) {
            report.book(book, result, [&] {
                return shown(book, result.encoding).append(Arrow).append(shown(result.path));
            });
        },
        report.control(from));
    return report.exitCode();
}

int mergeCommand(const std::vector<ByteText>& books, const ByteText& output,
                 std::optional<Encoding> encoding, std::optional<Encoding> from,
                 const Console& console) {
    BatchReport report(console, books.size());
    std::vector<bool> repeated;  // in the books' order, as far as they were read
    const MergeResult result = mergeBooks(
        books, output,
        [&](const ByteText&, const BookOutcome& outcome) {
            repeated.push_back(outcome.repeated);
            report.advance();
        },
        encoding, report.control(from));
    if (result.written) {
        const std::string into = std::string(Arrow).append(shown(output, result.encoding));
        for (std::size_t i = 0; i < books.size(); ++i) {
            const ByteText& book = books[i];
            const bool failed = std::any_of(result.failures.begin(), result.failures.end(),
                                            [&book](const Failure& f) { return f.path == book; });
            if (i < repeated.size() && repeated[i]) {
                report.done(shown(book).append(Repeated));
            } else if (!failed) {
                report.done(shown(book).append(into));
            }
        }
    }
    report.failed(result.failures);
    return report.exitCode();
}

namespace {

std::string sizeText(std::int64_t bytes) {
    if (bytes < 1024) {
        return std::to_string(bytes) + " B";
    }
    const std::int64_t tenths = (bytes * 10 + 512) / 1024;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " KB";
}

std::string ruleLabel(HeadingRule::Kind kind) {
    return std::string(HeadingRule::make(kind).label());
}

std::string padded(std::string text, std::size_t width) {
    const std::size_t columns = terminalColumns(text);
    return columns < width ? std::string(width - columns, ' ') + text : text;
}

// How many more there are than a preview lists.
void printMore(std::int64_t all, std::size_t listed, std::string_view unit, std::ostream& out) {
    if (all > static_cast<std::int64_t>(listed)) {
        out << "  ……另有 " << all - static_cast<std::int64_t>(listed) << " " << unit << "\n";
    }
}

// The chapters the split would find, the lines it would not take, what to
// look at, and the pieces it would write; nothing is written.
void printPlan(const ChapterPlan& plan, const std::function<ByteText(std::int64_t)>& piece,
               std::ostream& out) {
    out << "规则：" << ruleLabel(plan.rule);
    if (!plan.scores.empty()) {
        out << "（自动选出）\n" << plan.choice << "\n各规则：";
        for (std::size_t i = 0; i < plan.scores.size(); ++i) {
            const RuleScore& score = plan.scores[i];
            out << (i == 0 ? "" : "，") << ruleLabel(score.rule) << " " << score.headings
                << " 处、顺 " << score.inSequence << "、乱 " << score.outOfSequence;
            if (score.doubtful > 0) {
                out << "、像正文 " << score.doubtful;
            }
        }
    }
    out << "\n\n章节 " << plan.chapterCount << " 个：\n";
    out << "    编号    行号      大小  标题\n";
    for (const Chapter& chapter : plan.chapters) {
        out << padded(chapter.number ? std::to_string(*chapter.number) : "-", 8)
            << padded(std::to_string(chapter.line), 8) << padded(sizeText(chapter.size), 10) << "  "
            << (chapter.level == HeadingLevel::Volume ? "【卷】" : "") << escaped(chapter.heading)
            << "\n";
    }
    printMore(plan.chapterCount, plan.chapters.size(), "个章节", out);
    if (plan.rejectedCount > 0) {
        out << "\n像标题而未取的行 " << plan.rejectedCount << " 行：\n";
        for (const RejectedLine& line : plan.rejected) {
            out << "  第 " << line.line << " 行：" << escaped(line.text) << "（" << line.reason
                << "）\n";
        }
        printMore(plan.rejectedCount, plan.rejected.size(), "行", out);
    }
    if (plan.warningCount > 0) {
        out << "\n请留意 " << plan.warningCount << " 处：\n";
        for (const ChapterWarning& warning : plan.warnings) {
            out << "  第 " << warning.line << " 行：" << escaped(warning.text) << "\n";
        }
        printMore(plan.warningCount, plan.warnings.size(), "处", out);
    }
    out << "\n将写出 " << plan.pieceCount << " 个文件：\n";
    for (std::size_t n = 1; n < plan.boundaries.size(); ++n) {
        out << "  " << shown(piece(static_cast<std::int64_t>(n))) << "  "
            << sizeText(plan.boundaries[n] - plan.boundaries[n - 1]) << "\n";
    }
    printMore(plan.pieceCount, plan.boundaries.size() - 1, "个文件", out);
}

}  // namespace

int splitCommand(const ByteText& book, const std::optional<ByteText>& name, Numbering numbering,
                 const ByteText& folder, std::optional<Encoding> from, const Console& console,
                 const SplitOptions& options, bool list, SplitOver over) {
    BatchReport report(console, 1);
    ByteText pieceName;
    if (name) {
        pieceName = *name;
    } else {
        const BookTitle title = readBookTitle(book, from);
        const bool otherCode = title.problem == Problem::firstLineIn({}, {});
        if (title.problem == Problem::NoTitle || title.problem == Problem::FirstLineIsText ||
            otherCode) {
            // The pieces still need a name; the book's own says what they are.
            pieceName = bookNameOf(book);
            console.out << (otherCode ? "第一行与全书的编码不同" : "第一行没有书名")
                        << "，文件按书的文件名命名：" << shown(pieceName) << "\n";
        } else if (title.problem) {
            report.failed({book, *title.problem});
            return report.exitCode();
        } else {
            pieceName = title.name;
        }
    }
    if (list) {
        // The plan the split itself makes: the list says no more than the
        // split would do.
        const SplitPlan plan = planBookSplit(book, pieceName, numbering, folder, from, options);
        if (plan.failure) {
            if (plan.chapters.failure) {
                for (const ChapterWarning& why : plan.chapters.warnings) {
                    console.err << "juanzhi-cli: " << escaped(why.text) << "\n";
                }
            }
            report.failed({*plan.failure});
            return report.exitCode();
        }
        printPlan(
            plan.chapters, [&plan](std::int64_t n) { return plan.piece(n); }, console.out);
        return report.exitCode();
    }
    const SplitResult result =
        splitBook(book, pieceName, numbering, folder, from, options,
                  over.overwrite ? ExistingPieces::Replace : ExistingPieces::Refuse);
    report.advance();
    if (result.pieceCount > 0) {
        const std::int64_t count = result.pieceCount;
        std::string line = shown(book, result.encoding).append(Arrow).append(std::to_string(count));
        line.append(" 个文件: ").append(shown(result.piece(1)));
        if (count > 1) {
            line.append(" … ").append(shown(result.piece(count)));
        }
        report.done(line);
    }
    report.failed(result.failures);
    if (std::any_of(result.failures.begin(), result.failures.end(),
                    [](const Failure& f) { return f.problem == Problem::PieceExists; })) {
        console.err << "juanzhi-cli: 要替换这些文件，请加 --overwrite\n";
    }
    // An earlier split's pieces beyond this one's would pass for its own.
    for (const ByteText& older : result.earlierPieces) {
        if (over.removeOld) {
            const platform::FileError removed = platform::removeFile(older);
            if (removed == platform::FileError::None) {
                report.done(shown(older).append(": 已删除（先前分割留下的）"));
            } else {
                report.failed({older, writeProblem(removed)});
            }
        } else {
            console.err << "juanzhi-cli: " << shown(older)
                        << ": 先前分割留下的文件，这次没有覆盖（加 --remove-old 可一并删除）\n";
        }
    }
    return report.exitCode();
}

int replaceCommand(const std::vector<ByteText>& books, const ByteText& search,
                   const ByteText& replacement, std::optional<Encoding> from,
                   const Console& console) {
    BatchReport report(console, books.size());
    // The whole batch at once, so that its books wait for the disk together;
    // each line still comes as soon as its book is known.
    replaceInBooks(
        books, search, replacement,
        [&report](const ByteText& book, const BookOutcome& outcome) {
            report.book(book, outcome, [&] {
                return outcome.changed ? shown(book, outcome.encoding)
                                             .append(": 已改动，替换 ")
                                             .append(std::to_string(outcome.occurrences))
                                             .append(" 处")
                                       : shown(book, outcome.encoding).append(": 无改动");
            });
        },
        report.control(from));
    return report.exitCode();
}

int insertCommand(const std::vector<ByteText>& books, InsertPlaces places, const ByteText& content,
                  std::optional<Encoding> from, const Console& console) {
    BatchReport report(console, books.size());
    insertIntoBooks(
        books, places, content,
        [&report](const ByteText& book, const BookOutcome& outcome) {
            report.book(book, outcome,
                        [&] { return shown(book, outcome.encoding).append(": 已插入"); });
        },
        report.control(from));
    return report.exitCode();
}

int detectCommand(const std::vector<ByteText>& books, const Console& console) {
    BatchReport report(console, books.size());
    BlockBuffer buffer;  // one for all the books
    for (const ByteText& book : books) {
        if (report.stopped()) {
            break;
        }
        const BookDetection found = detectBook(book, buffer);
        if (found.problem) {
            report.failed({book, *found.problem});
            report.advance();
            continue;
        }
        const Detection& detection = found.detection;
        std::string line = shown(book).append(": ");
        if (found.refusal) {
            line.append(problemText(*found.refusal));
        } else if (detection.unreadable != Unreadable::None) {
            line.append(unreadableLabel(detection.unreadable));
        } else if (detection.certainty == Certainty::Unsure) {
            // In the words every job refuses such a book with.
            line.append(problemText(*decisionProblem(detection)));
        } else {
            line.append(encodingLabel(detection.encoding))
                .append("，")
                .append(certaintyLabel(detection.certainty));
        }
        line.append(found.readWhole ? "；读了全书 " : "；只读了前 ")
            .append(sizeText(static_cast<std::int64_t>(found.bytesRead)));
        report.done(line);
        report.advance();
    }
    return report.exitCode();
}

int convertCommand(const std::vector<ByteText>& books, Encoding encoding,
                   std::optional<Encoding> from, const Console& console) {
    BatchReport report(console, books.size());
    convertBooks(
        books, encoding,
        [&](const ByteText& book, const BookOutcome& outcome) {
            report.book(book, outcome, [&] {
                return outcome.changed
                           ? shown(book)
                                 .append(": ")
                                 .append(encodingLabel(outcome.encoding))
                                 .append(Arrow)
                                 .append(encodingLabel(encoding))
                           : shown(book).append(": 已是 ").append(encodingLabel(encoding));
            });
        },
        report.control(from));
    return report.exitCode();
}

}  // namespace juanzhi::cli
