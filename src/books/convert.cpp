#include "books/convert.h"

#include <algorithm>
#include <string>

#include "books/book_change.h"
#include "books/book_encoding.h"
#include "books/book_pass.h"
#include "files/pending_file.h"
#include "text/text_rule.h"

namespace juanzhi {

using platform::FileError;

namespace {

// Bytes of `from` in `to`: the same bytes where the charsets agree on them.
std::optional<std::string> convertedBytes(Charset from, Charset to, std::string_view bytes) {
    if (sameBytesIn(from, to) || bytes.empty()) {
        return std::string(bytes);
    }
    return convertText(from, to, bytes);
}

// The book in the encoding `to`, written beside it; nothing when it is in
// that encoding already or its bytes come out the same.
class ConvertSink : public BookSink {
  public:
    ConvertSink(const ByteText& path, Encoding to) : path_(path), to_(to) {}

    std::optional<Problem> encoding(Encoding found) override {
        from_ = found;
        if (from_ == to_ || (!from_.byteOrderMark && !to_.byteOrderMark &&
                             sameBytesIn(from_.charset, to_.charset))) {
            // Nothing to write; but only a reading of all of it tells that
            // the book is wholly in that encoding: one judged by its start
            // may be damaged further on, or, taken for GBK, hold GB18030's
            // four-byte characters.
            checkOnly_ = true;
            return std::nullopt;
        }
        auto created = PendingFile::create(path_, written_);
        if (!created) {
            return writeProblem(written_);
        }
        pending_.emplace(std::move(*created));
        written_ = pending_->append(byteOrderMark(to_));
        // A book whose bytes come out the same (ASCII, say) is not written.
        sameBytes_ = byteOrderMark(from_) == byteOrderMark(to_);
        return std::nullopt;
    }
    void mark(std::string_view) override {}  // the new book has its own
    void text(std::string_view bytes, bool) override {
        if (problem_) {
            return;  // read on all the same: the book's own fault comes first
        }
        if (!checkOnly_) {
            append(bytes);
        } else if (to_.charset == Charset::Gbk && holdsFourByteCharacter(bytes)) {
            problem_ = Problem::NotConvertible;
        }
    }
    void endMarks(std::string_view bytes) override {
        if (!checkOnly_ && !problem_) {
            append(bytes);
        }
    }
    // A character the wanted encoding has no form for does not stop the
    // reading: a book whose rest shows it is in no one encoding is refused
    // for that, as by every other job.
    bool stopped() const override { return written_ != FileError::None; }

    BookChange finish(const BookReading& reading) {
        // A book cut inside its last character is no whole text of its
        // encoding, whichever it is written in: a mark put on or taken off
        // it would pass the broken bytes on as if they were one.
        if (!problem_ && !checkOnly_ && reading.endsInCutCharacter) {
            problem_ = Problem::CutAtEnd;
        }
        BookChange change = BookChange::after(reading, problem_, written_);
        if (!change.problem && !checkOnly_ && !sameBytes_) {
            change.file.emplace(std::move(*pending_));
        }
        return change;
    }

  private:
    void append(std::string_view bytes) {
        const auto converted = convertedBytes(from_.charset, to_.charset, bytes);
        if (!converted) {
            problem_ = conversionProblem(from_.charset, bytes);
            return;
        }
        sameBytes_ = sameBytes_ && *converted == bytes;
        written_ = pending_->append(*converted);
    }

    const ByteText& path_;
    Encoding to_;
    Encoding from_;
    bool checkOnly_ = false;  // nothing to write, but all to read
    bool sameBytes_ = true;
    std::optional<Problem> problem_;
    FileError written_ = FileError::None;
    std::optional<PendingFile> pending_;
};

BookChange convertBook(const ByteText& path, const platform::OsFile& book, Encoding to,
                       BlockBuffer& blockBuffer, std::optional<Encoding> told) {
    ConvertSink sink(path, to);
    return sink.finish(readBook(book, blockBuffer, sink, told));
}

}  // namespace

std::vector<Failure> convertBooks(const std::vector<ByteText>& paths, Encoding encoding,
                                  const BookReported& onReported, const BatchControl& control) {
    BookOutcomes report(paths, onReported);
    BlockBuffer blockBuffer;  // one for all the books
    // Opened for writing, so a book the user may not change is refused
    // before anything is written.
    changeBooks(
        paths, platform::Access::ReadWrite, writeProblem, report,
        [&](const ByteText& path, const platform::OsFile& book, std::optional<Encoding> told) {
            return convertBook(path, book, encoding, blockBuffer, told);
        },
        control);
    return report.failures();
}

}  // namespace juanzhi
