#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "books/failure.h"
#include "encoding/encoding.h"
#include "platform/platform.h"
#include "text/block_buffer.h"

namespace juanzhi {

// What a job does with a book as one reading of it hands the book over:
// its encoding, its byte-order mark, its text part by part and the
// end-of-text marks after the text. Each job that reads a whole book
// (replace, insert, convert, merge) is such a sink, so every job reads a
// book alike and gives a damaged book the same reason.
class BookSink {
  public:
    virtual ~BookSink() = default;

    // The book's encoding, found before any of its bytes come. A problem
    // (a typed text the book cannot hold, say) ends the reading.
    virtual std::optional<Problem> encoding(Encoding found) {
        (void)found;
        return std::nullopt;
    }
    // The book's byte-order mark, whole, before its text; only when it has
    // one.
    virtual void mark(std::string_view bytes) = 0;
    // The next part of the text: whole characters, well formed in the
    // book's encoding. `textEnds` on the last part.
    virtual void text(std::string_view bytes, bool textEnds) = 0;
    // End-of-text marks (0x1A) that follow the text, the old end of a book.
    virtual void endMarks(std::string_view bytes) = 0;
    // Whether the sink cannot go on (a write was refused): the reading
    // stops, and the job tells why.
    virtual bool stopped() const { return false; }
};

// How one reading of a book went: the encoding found (when it was), and
// why the book is no book any job may use.
struct [[nodiscard]] BookReading {
    std::optional<Encoding> encoding;
    std::optional<Problem> problem;
    // The text ends inside a character (a book cut short): what is written
    // after its end would follow broken bytes.
    bool endsInCutCharacter = false;
};

// Reads the open book once, block by block, and hands it to `sink`: its
// encoding is found from its start, then each block is checked in one
// fixed order before the sink sees it: read (CannotRead), text well formed
// in that encoding (MixedEncoding), and nothing but end-of-text marks after
// the text (NotPlainText, as for NUL bytes or binary data inside). A book
// whose encoding cannot be found fails as detection says (NotPlainText,
// UnknownEncoding). `buffer` holds the blocks; one may serve book after
// book.
// `told`: the encoding the user named for the book, instead of one found.
BookReading readBook(const platform::OsFile& book, BlockBuffer& buffer, BookSink& sink,
                     std::optional<Encoding> told = std::nullopt);

// The book read through as a job reads it, without doing anything with its
// text: its encoding, or why no job may use the book. For the jobs that
// read only part of a book's text (rename) or read it their own way
// (split), so that a book is refused alike by every job.
BookReading checkBook(const platform::OsFile& book, BlockBuffer& buffer,
                      std::optional<Encoding> told = std::nullopt);

}  // namespace juanzhi
