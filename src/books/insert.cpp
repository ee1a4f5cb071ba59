#include "books/insert.h"

#include <optional>
#include <string>
#include <string_view>

#include "books/batch_report.h"
#include "books/book_change.h"
#include "books/book_encoding.h"
#include "core/platform.h"
#include "core/text_blocks.h"
#include "core/text_rule.h"

namespace juanzhi {

using platform::FileError;

namespace {

constexpr std::string_view LineBreak = "\r\n";

// Writes the book with its insertions beside it, then moves that over the
// book in one step: a crash or a full disk at any moment leaves the book
// as it was or wholly changed.
class InsertedBook {
  public:
    // `line` and `lineBreak` are in the book's encoding, walked by `rule`.
    InsertedBook(PendingFile& out, InsertPlaces places, TextRule rule, std::string_view line,
                 std::string_view lineBreak)
        : out_(out),
          rule_(rule),
          line_(line),
          lineBreak_(lineBreak),
          secondLineDue_(places.secondLine) {}

    // The book's text, in order: the second line goes in after the first
    // line break, or where the text ends when it has none.
    void text(std::string_view bytes, bool textEnds) {
        if (secondLineDue_) {
            const std::size_t lineEnd = rule_.findLineFeed(bytes);
            if (lineEnd != std::string_view::npos) {
                const std::size_t next = lineEnd + rule_.lineFeed().size();
                append(bytes.substr(0, next));
                insertSecondLine();
                bytes.remove_prefix(next);
            } else if (textEnds) {
                append(bytes);
                insertSecondLine();
                return;
            }
        }
        append(bytes);
    }

    void after(std::string_view bytes) { append(bytes); }

    void end() {
        append(lineBreak_);
        append(line_);
    }

    FileError failure() const { return failed_; }

  private:
    void insertSecondLine() {
        append(line_);
        secondLineDue_ = false;
    }

    void append(std::string_view bytes) {
        if (failed_ == FileError::None) {
            failed_ = out_.append(bytes);
        }
    }

    PendingFile& out_;
    TextRule rule_;
    std::string_view line_;
    std::string_view lineBreak_;
    bool secondLineDue_;
    FileError failed_ = FileError::None;
};

// The inserted line and a line break, in each encoding books are in.
struct InsertedTexts {
    TypedText line;
    TypedText lineBreak{ByteText(LineBreak)};
};

// The book with its insertions, written beside it. The line is put into the
// book's own encoding; a book that cannot hold it stays as it is.
BookChange insertIntoBook(const ByteText& path, const platform::OsFile& opened, InsertPlaces places,
                          InsertedTexts& texts, std::string& blockBuffer) {
    const BookEncoding found = findBookEncoding(opened, blockBuffer);
    if (found.problem) {
        return BookChange::failed(*found.problem);
    }
    const auto failed = [&found](Problem problem) {
        BookChange change = BookChange::failed(problem);
        change.encoding = found.encoding;
        return change;
    };
    const TextRule rule(found.encoding.charset);
    const auto& line = texts.line.in(rule.charset());
    const auto& lineBreak = texts.lineBreak.in(rule.charset());
    if (!line || !lineBreak) {
        return failed(Problem::TextNotInEncoding);
    }
    FileError why = FileError::None;
    auto pending = PendingFile::create(path, why);
    if (!pending) {
        return failed(writeProblem(why));
    }
    InsertedBook book(*pending, places, rule, *line, *lineBreak);
    TextBlocks blocks(opened, blockBuffer, rule, found.firstBlock);
    while (true) {
        const auto block = blocks.next();
        if (!block) {
            return failed(Problem::CannotRead);
        }
        const bool textEnds = block->last || !block->after.empty();
        if (!rule.wellFormed(block->text, textEnds)) {
            return failed(Problem::MixedEncoding);
        }
        book.text(block->text, textEnds);
        if (!rule.onlyEndMarks(block->after)) {
            return failed(Problem::NotPlainText);  // NUL inside, or no text at all
        }
        book.after(block->after);
        if (book.failure() != FileError::None) {
            return failed(writeProblem(book.failure()));
        }
        if (block->last) {
            break;
        }
    }
    if (places.endOfFile) {
        book.end();
    }
    if (book.failure() != FileError::None) {
        return failed(writeProblem(book.failure()));
    }
    BookChange change{std::move(pending), std::nullopt, 0, found.encoding};
    return change;
}

}  // namespace

std::vector<Failure> insertIntoBooks(const std::vector<ByteText>& paths, InsertPlaces places,
                                     const ByteText& content, const BookReported& onReported) {
    BookOutcomes report(paths, onReported);
    if (!places.secondLine && !places.endOfFile) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            report.known(i, std::nullopt, false);
        }
        return {};
    }
    InsertedTexts texts{TypedText(concatTexts(content, ByteText(LineBreak)))};
    std::string blockBuffer;  // one for all the books
    // Opened for writing, so a book the user may not change is refused
    // before anything is written.
    changeBooks(paths, platform::Access::ReadWrite, writeProblem, report,
                [&](const ByteText& path, const platform::OsFile& book) {
                    return insertIntoBook(path, book, places, texts, blockBuffer);
                });
    return report.failures();
}

}  // namespace juanzhi
