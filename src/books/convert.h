#pragma once

#include <vector>

#include "books/batch_report.h"
#include "books/failure.h"
#include "encoding/encoding.h"
#include "text/byte_text.h"

namespace juanzhi {

// Rewrites each book in `encoding`: its whole text converted, checked to
// lose nothing, with the encoding's byte-order mark if it has one; a run of
// end-of-text marks at its end stays one. A book already in that encoding
// is not written. As replace writes: beside the book, then in its place in
// one step, keeping its permissions, so a book is all old or all new; one
// that cannot be converted whole stays as it was and is reported. Each book
// is reported to `onReported`, in order, with the encoding it was found in.
std::vector<Failure> convertBooks(const std::vector<ByteText>& paths, Encoding encoding,
                                  const BookReported& onReported = {},
                                  const BatchControl& control = {});

}  // namespace juanzhi
