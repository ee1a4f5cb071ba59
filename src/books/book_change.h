#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "books/batch_report.h"
#include "books/book_pass.h"
#include "books/failure.h"
#include "encoding/encoding.h"
#include "files/pending_file.h"
#include "platform/platform.h"
#include "text/byte_text.h"

namespace juanzhi {

// What a job made of one book: its new content, written beside it and ready
// to take its place; nothing when the book stays as it is; or why not.
struct BookChange {
    std::optional<PendingFile> file;
    std::optional<Problem> problem;
    std::int64_t occurrences = 0;  // of a text replaced
    Encoding encoding;             // the book's, once found

    static BookChange failed(Problem problem) {
        BookChange change;
        change.problem = problem;
        return change;
    }

    // What a reading of the book (readBook) and the sink's own writing make
    // of it, in this order of blame: the book, the sink, the write. The
    // caller adds the new content when no problem is left.
    static BookChange after(const BookReading& reading, std::optional<Problem> sinkProblem,
                            platform::FileError written) {
        BookChange change;
        change.encoding = reading.encoding.value_or(Encoding{});
        change.problem = reading.problem ? reading.problem : sinkProblem;
        if (!change.problem && written != platform::FileError::None) {
            change.problem = writeProblem(written);
        }
        return change;
    }
};

// For each listed book, the index of its first listing when it was listed
// before (by the same path, another link, another spelling: the same file),
// as the books are before any job changes them; nothing for a first one.
std::vector<std::optional<std::size_t>> earlierListings(const std::vector<ByteText>& paths);

// Writes one book's new content beside it: `path` is the book itself (any
// link followed), `book` its open handle, which holds the writer's lock,
// `told` the encoding the user named for it, if any.
using ChangeBook = std::function<BookChange(const ByteText& path, const platform::OsFile& book,
                                            std::optional<Encoding> told)>;

// The one way books are changed in place. For each book in order: a link is
// followed to the book itself (and stays a link), abandoned passing files
// beside it are cleared, the book is opened with `access` and locked
// against other writers, and `change` writes its new content. Changed books
// take their places in commit groups, each holding its lock until then; a
// book listed again (under any of its names) is handled once, and its later
// listings are reported as repeated. Each outcome goes to
// `outcomes`; a book that cannot be opened is reported as `refusal` reads
// the OS's reason, and one that needs more memory than there is as such.
// A stop requested through `control` ends the run before the next book.
void changeBooks(const std::vector<ByteText>& paths, platform::Access access,
                 Problem (*refusal)(platform::FileError), BookOutcomes& outcomes,
                 const ChangeBook& change, const BatchControl& control = {});

}  // namespace juanzhi
