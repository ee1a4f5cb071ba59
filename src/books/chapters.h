#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "books/failure.h"
#include "books/heading_rule.h"
#include "encoding/encoding.h"
#include "text/byte_text.h"

namespace juanzhi {

// Pieces closer than this to the piece before them join it, counted as
// the same text in GBK.
inline constexpr std::int64_t MinimumPieceBytes = 60;

// How a book is to be cut: by which rule its headings are found, and how
// many chapters go into a piece.
struct SplitOptions {
    // The rule; `automatic` tries every built-in one and keeps the best.
    HeadingRule::Kind rule = HeadingRule::Kind::Specified;
    bool automatic = false;
    std::string pattern;  // the user's own, for HeadingRule::Kind::Custom (UTF-8)

    enum class Grouping { EachChapter, Chapters, Kilobytes };
    Grouping grouping = Grouping::EachChapter;
    std::int64_t groupSize = 1;  // chapters, or kilobytes, a piece
    bool padNumbers = false;     // 书名_001.txt, so that the pieces sort as they run

    // Exactly the specified split: one piece per heading of the specified rule.
    bool specified() const {
        return rule == HeadingRule::Kind::Specified && !automatic &&
               grouping == Grouping::EachChapter;
    }
};

// A heading that starts a chapter (or a volume).
struct Chapter {
    std::int64_t offset = 0;  // in the book
    std::int64_t line = 0;    // from 1
    std::int64_t size = 0;    // bytes up to the next chapter (or the book's end)
    std::optional<std::int64_t> number;
    bool unreadableNumber = false;       // a number written that cannot be read
    std::optional<std::int64_t> volume;  // named on the chapter's own line
    HeadingLevel level = HeadingLevel::Chapter;
    std::string heading;  // UTF-8, as the book has it (shortened)
    // A first heading too close to the book's start shares the first piece
    // with what comes before it.
    bool startsPiece = true;
};

// A line that looked like a heading but was not taken, and why (UTF-8).
struct RejectedLine {
    std::int64_t line = 0;
    std::string text;
    std::string reason;
};

// Something a reader should look at before cutting (UTF-8).
struct ChapterWarning {
    std::int64_t line = 0;
    std::string text;
};

// How one rule did on the book, when the rule is chosen automatically.
struct RuleScore {
    HeadingRule::Kind rule = HeadingRule::Kind::Specified;
    std::int64_t headings = 0;
    std::int64_t inSequence = 0;     // numbered headings one past the one before
    std::int64_t outOfSequence = 0;  // gaps, repeats and numbers going back
    std::int64_t doubtful = 0;       // taken lines the 章节回 rule reads as body text
};

// What a split would do, found without writing anything. What a preview
// shows is kept up to a bound, so that a book of millions of short lines
// needs no more memory than any other; the counts are of everything.
struct ChapterPlan {
    std::optional<Failure> failure;
    Encoding encoding;
    HeadingRule::Kind rule = HeadingRule::Kind::Specified;
    std::vector<RuleScore> scores;  // every rule tried, when chosen automatically
    std::string choice;             // why the rule was chosen, when automatically (UTF-8)
    std::vector<Chapter> chapters;  // the first headings kept, in the book's order
    std::int64_t chapterCount = 0;
    std::vector<RejectedLine> rejected;
    std::int64_t rejectedCount = 0;  // some may be left out of `rejected`
    std::vector<ChapterWarning> warnings;
    std::int64_t warningCount = 0;
    // The pieces: piece n holds the book's bytes [boundaries[n-1], boundaries[n]).
    // A preview keeps the first KeptPieces of them.
    std::vector<std::int64_t> boundaries;
    std::int64_t pieceCount = 0;
};

namespace platform {
class OsFile;
}

// Finds the chapters of an open book in `encoding`, its byte-order mark
// `start` bytes long, and groups them into pieces as `options` say. With
// `keepTexts`, the headings, the rejected lines and the warnings are kept
// for a preview; without, only the boundaries are. A pattern that does not
// compile, or a book that cannot be read, is the plan's failure.
ChapterPlan planChapters(const platform::OsFile& book, const ByteText& bookPath, Encoding encoding,
                         std::int64_t start, const SplitOptions& options, bool keepTexts);

// The same for a book by its path, reading its encoding (or told it).
ChapterPlan planSplit(const ByteText& bookPath, const SplitOptions& options,
                      std::optional<Encoding> told = std::nullopt);

// How much of each list a preview keeps.
inline constexpr std::size_t KeptRejections = 200;
inline constexpr std::size_t KeptChapters = 20'000;
inline constexpr std::size_t KeptWarnings = 1'000;
inline constexpr std::size_t KeptPieces = 20'000;

}  // namespace juanzhi
