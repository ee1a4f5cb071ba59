#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "books/batch_report.h"
#include "books/failure.h"
#include "encoding/encoding.h"
#include "text/byte_text.h"

namespace juanzhi {

// The path of the merged book named `name` (mended to be a file name, and
// given ".txt" unless it ends in it) in `folder`; the empty text when
// nothing of the name is left.
ByteText mergedBookPath(const ByteText& folder, const ByteText& name);

struct MergeResult {
    bool written = false;  // the output holds the merged books
    bool stopped = false;  // asked to stop: nothing was written
    Encoding encoding;     // the output's
    std::vector<Failure> failures;
    std::size_t repeated = 0;  // listings of a book listed before, not merged again
};

// Joins the books in the given order into `output`: of each book its text
// (without a run of end-of-text marks at its end), then CR LF. The output is
// in `encoding`, or else in the first book's, with its byte-order mark (if
// any) only at its start; every other book is converted into it, checked to
// lose nothing, and one that cannot be is reported as such. The output is
// written under a passing name and takes its place, replacing an older file
// of that name (or a link of that name, never the file it points to), only
// when every book went in whole; so a listed book that is also the output is
// read as it was, and a failure leaves any older output untouched and no
// half-written file. A book that cannot be read, or that is no plain text
// (bytes after a NUL or an end-of-text mark), is reported, and nothing is
// written. A book whose encoding the user named in `control` is read in it.
// A book listed again (by its path or another name of it) goes in once, at
// its first place, and is reported as repeated. Each book is reported to `onReported` once it has
// been read, with its problem if it could not go in; the output takes its place only at the end.
MergeResult mergeBooks(const std::vector<ByteText>& paths, const ByteText& output,
                       const BookReported& onReported = {},
                       std::optional<Encoding> encoding = std::nullopt,
                       const BatchControl& control = {});

}  // namespace juanzhi
