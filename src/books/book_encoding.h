#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "books/failure.h"
#include "encoding/encoding.h"
#include "encoding/encoding_detector.h"
#include "platform/platform.h"
#include "text/block_buffer.h"
#include "text/byte_text.h"

namespace juanzhi {

// A book's encoding, decided alike by every job and by `detect`: from the
// book's start (looked at up to each 16 KiB mark until the detector has
// seen enough), then confirmed by the rest of the book. A decision from the
// start that the whole book would not make is no decision: the book is then
// unsure between the two. A book with a part clearly in GBK and a part
// clearly in Big5 (each KiB, then each 4 KiB, is also judged on its own)
// is mixed, whichever the whole is taken for.
class EncodingDecision {
  public:
    // The book's next bytes, in order.
    void feed(std::string_view bytes);
    // The start has decided.
    bool early() const { return early_.has_value(); }
    // The start's decision, once `early()`.
    Detection start() const;
    // The whole book's decision, once every byte has been fed.
    Detection whole();
    // Bytes fed so far.
    std::uint64_t fed() const { return fed_; }
    // A NUL or end-of-text mark was among them, bytes that may belie the
    // book's byte-order mark, or they end inside a character of `charset`: a job's
    // reading looks at them closely.
    bool needsCloserLook(Charset charset) const {
        return detector_.heldEndBytes() || detector_.markDoubted() || detector_.openAtEnd(charset);
    }

  private:
    Detection joinedBooks(const Detection& detection) const;

    EncodingDetector detector_;
    std::optional<Detection> early_;
    std::uint64_t fed_ = 0;
};

// Why no job may change a book so decided: an unreadable book's reason, or
// an unsure decision's; nothing for a sure one.
std::optional<Problem> decisionProblem(const Detection& detection);

// A book's encoding as a job that reads the whole book needs it: read from
// its start until it is clear (the job checks the rest as it goes), or why
// no job may change the book.
struct [[nodiscard]] BookEncoding {
    Encoding encoding;
    std::optional<Problem> problem;
    // The book's first bytes left in the buffer, as one read of a block
    // gave them (0 when the search read on past them): for TextBlocks.
    std::size_t firstBlock = 0;
    // The decision so far, which the rest of the book must confirm; nothing
    // when the user named the encoding or a mark decided.
    std::optional<EncodingDecision> decision;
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

// The book's first bytes (16 KiB at most), enough for its first line, into
// `start`; false when they cannot be read.
bool readStart(const platform::OsFile& book, std::string& start);

// The encoding a user named, as a book starting with `start` is in it: with
// its byte-order mark when the book starts with the charset's mark.
Encoding toldEncoding(Encoding told, std::string_view start);

// A book's encoding as the whole book shows it, for a user who asks; or why
// the book could not be read.
struct [[nodiscard]] BookDetection {
    Detection detection;
    std::optional<Problem> problem;
    std::uint64_t bytesRead = 0;
    bool readWhole = true;  // false for data given up on after its first KiBs
    // Why every job refuses the book, where that is not what `detection`
    // says: their reading decides from the start and checks the rest.
    std::optional<Problem> refusal;
};
// `buffer` holds the blocks read; one may serve book after book, so that a
// batch of small books does not make and clear a block for each.
BookDetection detectBook(const ByteText& path, BlockBuffer& buffer);

// When the user named `told` for a book whose bytes read clearly as
// another encoding, what to tell them ("指定为 GBK，但它像 UTF-8", UTF-8);
// nothing when they agree, or when the bytes cannot tell.
std::optional<std::string> toldDisagreement(const ByteText& path, Encoding told);

// The same as findBookEncoding, for a book named by its path.
BookEncoding findBookEncoding(const ByteText& path);

// Whether text in `from` is already text in `to`, byte for byte: the same
// charset, or GBK into GB18030, whose two-byte characters are GBK's.
bool sameBytesIn(Charset from, Charset to);

// Why bytes of `from` could not be put into another charset: a character
// there has no form in it, or the bytes were no text of `from` after all.
Problem conversionProblem(Charset from, std::string_view bytes);

// A text the user typed, put into each charset a batch's books are in once
// per charset. Typed in the window it stays in Unicode until it meets a
// book, so a character the program's code page lacks still reaches a UTF-8
// book; from the code page (the command line) its bytes go into GBK and
// GB18030 books as they are.
class TypedText {
  public:
    // From the program's code page, as the command line reads it.
    TypedText(const ByteText& text);  // NOLINT: code-page text is typed text as it is
    // As the window has it: its lines end in CR LF, as a book's do, whether
    // typed with LF or CR LF.
    static TypedText lines(std::u16string_view text);

    // Whether the text can go into a book at all: typed in the window, one
    // with a NUL or a lone surrogate cannot.
    bool savable() const { return savable_; }
    // This text with `more` (ASCII) after it.
    TypedText followedBy(std::string_view more) const;
    friend bool operator==(const TypedText& a, const TypedText& b) {
        return a.codePage_ == b.codePage_ && a.unicode_ == b.unicode_;
    }

    // Nothing when the charset cannot hold the text.
    const std::optional<std::string>& in(Charset charset);

  private:
    TypedText() = default;

    std::optional<std::string> codePage_;    // as given, when given so
    std::optional<std::u16string> unicode_;  // nothing where the bytes read as no text
    bool savable_ = true;
    std::array<std::optional<std::optional<std::string>>, 6> converted_;
};

}  // namespace juanzhi
