#include "books/insert.h"

#include <optional>
#include <string>
#include <string_view>

#include "books/batch_report.h"
#include "books/book_change.h"
#include "books/book_encoding.h"
#include "books/book_pass.h"
#include "platform/platform.h"
#include "text/text_rule.h"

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
          check_(rule),
          line_(line),
          lineBreak_(lineBreak),
          secondLineDue_(places.secondLine),
          endLineDue_(places.endOfFile) {}

    // The book's text, in order: the second line goes in after the first
    // line break, or where the text ends when it has none.
    void text(std::string_view bytes, bool textEnds) {
        if (secondLineDue_) {
            const std::size_t lineEnd = rule_.findLineFeed(bytes);
            if (lineEnd != std::string_view::npos) {
                const std::size_t next = lineEnd + rule_.lineFeed().size();
                keep(bytes.substr(0, next));
                insertSecondLine();
                bytes.remove_prefix(next);
            } else if (textEnds) {
                keep(bytes);
                insertSecondLine();
                wroteAtTextEnd_ = true;
                return;
            }
        }
        keep(bytes);
    }

    // Bytes of the book outside its text (its mark, end-of-text marks).
    void copy(std::string_view bytes) { keep(bytes); }

    // The end of the text: the line at the end goes here, in front of any
    // end-of-text marks, which must stay the last bytes of a plain text.
    void textEnded() {
        if (endLineDue_) {
            add(lineBreak_);
            add(line_);
            endLineDue_ = false;
            wroteAtTextEnd_ = true;
        }
    }

    FileError failure() const { return failed_; }
    // Whether a line would split a character of the book or join two.
    bool breaksCharacters() const { return check_.broken(); }
    // Whether a line went where the text ends: after its last character.
    bool wroteAtTextEnd() const { return wroteAtTextEnd_; }

  private:
    void insertSecondLine() {
        add(line_);
        secondLineDue_ = false;
    }

    void keep(std::string_view bytes) {
        check_.kept(bytes);
        append(bytes);
    }
    void add(std::string_view bytes) {
        check_.added(bytes);
        append(bytes);
    }
    void append(std::string_view bytes) {
        if (failed_ == FileError::None) {
            failed_ = out_.append(bytes);
        }
    }

    PendingFile& out_;
    TextRule rule_;
    EditCheck check_;
    std::string_view line_;
    std::string_view lineBreak_;
    bool secondLineDue_;
    bool endLineDue_;
    bool wroteAtTextEnd_ = false;
    FileError failed_ = FileError::None;
};

// The inserted line and a line break, in each encoding books are in.
struct InsertedTexts {
    TypedText line;
    TypedText lineBreak{ByteText(LineBreak)};
};

// The book with its insertions, written beside it. The line is put into the
// book's own encoding; a book that cannot hold it stays as it is.
class InsertSink : public BookSink {
  public:
    InsertSink(const ByteText& path, InsertPlaces places, InsertedTexts& texts)
        : path_(path), places_(places), texts_(texts) {}

    std::optional<Problem> encoding(Encoding found) override {
        const TextRule rule(found.charset);
        const auto& line = texts_.line.in(rule.charset());
        const auto& lineBreak = texts_.lineBreak.in(rule.charset());
        if (!texts_.line.savable()) {
            return Problem::TextNotSavable;
        }
        if (!line || !lineBreak) {
            return Problem::TextNotInEncoding;
        }
        auto created = PendingFile::create(path_, created_);
        if (!created) {
            return writeProblem(created_);
        }
        pending_.emplace(std::move(*created));
        book_.emplace(*pending_, places_, rule, *line, *lineBreak);
        return std::nullopt;
    }
    void mark(std::string_view bytes) override { book_->copy(bytes); }
    void text(std::string_view bytes, bool textEnds) override { book_->text(bytes, textEnds); }
    void endMarks(std::string_view bytes) override {
        book_->textEnded();
        book_->copy(bytes);
    }
    bool stopped() const override { return book_->failure() != FileError::None; }

    // The new book once the whole book was read, or why not.
    BookChange finish(const BookReading& reading) {
        if (!reading.problem) {
            book_->textEnded();
        }
        // A line after a cut character would join its broken bytes.
        std::optional<Problem> refused;
        if (book_ && book_->wroteAtTextEnd() && reading.endsInCutCharacter) {
            refused = Problem::CutAtEnd;
        } else if (book_ && book_->breaksCharacters()) {
            refused = Problem::BreaksCharacters;
        }
        BookChange change =
            BookChange::after(reading, refused, book_ ? book_->failure() : FileError::None);
        if (!change.problem) {
            change.file.emplace(std::move(*pending_));
        }
        return change;
    }

  private:
    const ByteText& path_;
    InsertPlaces places_;
    InsertedTexts& texts_;
    FileError created_ = FileError::None;
    std::optional<PendingFile> pending_;
    std::optional<InsertedBook> book_;
};

BookChange insertIntoBook(const ByteText& path, const platform::OsFile& opened, InsertPlaces places,
                          InsertedTexts& texts, BlockBuffer& blockBuffer,
                          std::optional<Encoding> told) {
    InsertSink sink(path, places, texts);
    return sink.finish(readBook(opened, blockBuffer, sink, told));
}

}  // namespace

std::vector<Failure> insertIntoBooks(const std::vector<ByteText>& paths, InsertPlaces places,
                                     const TypedText& content, const BookReported& onReported,
                                     const BatchControl& control) {
    BookOutcomes report(paths, onReported);
    if (!places.secondLine && !places.endOfFile) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            report.known(i, std::nullopt, false);
        }
        return {};
    }
    InsertedTexts texts{content.followedBy(LineBreak)};
    BlockBuffer blockBuffer;  // one for all the books
    // Opened for writing, so a book the user may not change is refused
    // before anything is written.
    changeBooks(
        paths, platform::Access::ReadWrite, writeProblem, report,
        [&](const ByteText& path, const platform::OsFile& book, std::optional<Encoding> told) {
            return insertIntoBook(path, book, places, texts, blockBuffer, told);
        },
        control);
    return report.failures();
}

}  // namespace juanzhi
