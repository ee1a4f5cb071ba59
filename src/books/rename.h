#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "books/batch_report.h"
#include "books/failure.h"
#include "encoding/encoding.h"
#include "text/byte_text.h"

namespace juanzhi {

// The file name a book's first line gives: its title, mended to be a file
// name (without ".txt"); or, when there is none or the book cannot be read,
// why.
struct BookTitle {
    ByteText name;
    std::optional<Problem> problem;
};
// `told`: the encoding the user named for the book, instead of one found.
BookTitle readBookTitle(const ByteText& path, std::optional<Encoding> told = std::nullopt);

// The start of a book's first line, as far as a title can reach (4 KiB),
// without its line end, read in the book's own encoding and given in the
// program's code page; the empty text when the book cannot be read.
ByteText readTitleLine(const ByteText& path);

// Renames every book, one after the other in the given order, to the title
// in its first line (mended to be a file name) and ".txt", in its own
// folder. A book is never renamed onto an existing file, and a book without
// a title keeps its name. Renames are made durable in groups: each folder
// is synced once after the last rename of a group, and only then are the
// group's books reported, each to `onReported`: its `path` is where the
// book is now (its new path, or, when it was not renamed, its old one),
// `changed` whether it was renamed, `encoding` as its first bytes show it.
// One outcome per path, in the same order.
// A stop requested through `control` ends the run before the next book;
// a book whose encoding the user named there is read in it.
std::vector<BookOutcome> renameBooks(const std::vector<ByteText>& paths,
                                     const BookReported& onReported = {},
                                     const BatchControl& control = {});

}  // namespace juanzhi
