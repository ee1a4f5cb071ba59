#pragma once

#include <array>
#include <optional>
#include <string>

#include "books/failure.h"
#include "core/block_buffer.h"
#include "core/byte_text.h"
#include "core/encoding.h"
#include "core/encoding_detector.h"
#include "core/platform.h"

namespace juanzhi {

// A book's encoding as a job that reads the whole book needs it: read from
// its start until it is clear (the job checks the rest as it goes), or why
// no job may change the book.
struct BookEncoding {
    Encoding encoding;
    std::optional<Problem> problem;
    // The book's first bytes left in the buffer, as one read of a block
    // gave them (0 when the search read on past them): for TextBlocks.
    std::size_t firstBlock = 0;
};
// `told`: the encoding the user named for the book, taken instead of one
// found (its mark, if any, is still seen from the bytes); a job's reading
// then checks the book against it.
BookEncoding findBookEncoding(const platform::OsFile& book, BlockBuffer& buffer,
                              std::optional<Encoding> told = std::nullopt);

// Why no job may work on a book whose bytes are in no encoding a book is
// in (binary data, UTF-32, damaged UTF-8 or UTF-16, a foreign code page, too
// little to tell); nothing for a readable one.
std::optional<Problem> unreadableProblem(Unreadable unreadable);

// The same from the book's first bytes only (16 KiB at most): enough for
// its first line. `start` gets those bytes; nothing when they cannot be
// read.
std::optional<Detection> detectFromStart(const platform::OsFile& book, std::string& start,
                                         std::optional<Encoding> told = std::nullopt);

// The encoding a user named, as a book starting with `start` is in it: with
// its byte-order mark when the book starts with the charset's mark.
Encoding toldEncoding(Encoding told, std::string_view start);

// A book's encoding as the whole book shows it, for a user who asks; or why
// the book could not be read.
struct BookDetection {
    Detection detection;
    std::optional<Problem> problem;
};
// `buffer` holds the blocks read; one may serve book after book, so that a
// batch of small books does not make and clear a block for each.
BookDetection detectBook(const ByteText& path, BlockBuffer& buffer);

// The same as findBookEncoding, for a book named by its path.
BookEncoding findBookEncoding(const ByteText& path);

// Whether text in `from` is already text in `to`, byte for byte: the same
// charset, or GBK into GB18030, whose two-byte characters are GBK's.
bool sameBytesIn(Charset from, Charset to);

// Why bytes of `from` could not be put into another charset: a character
// there has no form in it, or the bytes were no text of `from` after all.
Problem conversionProblem(Charset from, std::string_view bytes);

// A text the user typed, in the program's code page, put into each charset
// a batch's books are in: once per charset.
class TypedText {
  public:
    explicit TypedText(const ByteText& text) : text_(text) {}

    // Nothing when the charset cannot hold the text.
    const std::optional<std::string>& in(Charset charset);

  private:
    ByteText text_;
    std::array<std::optional<std::optional<std::string>>, 6> converted_;
};

}  // namespace juanzhi
