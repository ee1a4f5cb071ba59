/*
 * Makes each LF or CR LF in a typed text a CR LF; collapsing CR LF to LF first keeps "a\r\nb" from
 * becoming "a\r\r\nb".
 */
#include "books/typed_lines.h"

namespace juanzhi {

ByteText bookLines(const ByteText& typed) {
    const ByteText lines = replaceAll(typed, ByteText("\r\n"), ByteText("\n"));
    return replaceAll(lines, ByteText("\n"), ByteText("\r\n"));
}

}  // namespace juanzhi
