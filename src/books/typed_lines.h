#pragma once

#include "text/byte_text.h"

namespace juanzhi {

// A text the user typed, as it goes into books, whose lines end in CR LF:
// so must its own, whether typed with LF or CR LF, or a text of several
// lines would never be found in a book.
ByteText bookLines(const ByteText& typed);

}  // namespace juanzhi
