#pragma once

#include <cstddef>
#include <string_view>

#include "encoding/encoding.h"

namespace juanzhi {

// How a book's bytes are walked in its own charset: where characters start,
// where its text stops, where its lines break. GBK, GB18030 and Big5 step
// over lead bytes (a GB18030 four-byte character walks as two pairs); UTF-8
// starts a character at every byte that is no continuation byte; UTF-16 at
// every even offset. Offsets are 0-based from the start of `bytes`, which
// must start where a character starts (for UTF-16, at an even offset of the
// book).
class TextRule {
  public:
    explicit TextRule(Charset charset = Charset::Gbk) : charset_(charset) {}

    Charset charset() const { return charset_; }
    bool isUtf16() const { return charset_ == Charset::Utf16Le || charset_ == Charset::Utf16Be; }

    // The length of the text in front of its first stop: a NUL or an
    // end-of-text mark (0x1A) that is a character of its own (for GBK, also
    // a NUL after a lead byte, which ends the text in front of that lead);
    // the whole size when there is none.
    std::size_t textLengthBeforeStop(std::string_view bytes) const;

    // Whether `bytes` holds nothing but end-of-text marks.
    bool onlyEndMarks(std::string_view bytes) const;

    // How many bytes at the end start a character that is not whole yet
    // (0 to 3): they wait for the next block.
    std::size_t unfinishedTail(std::string_view bytes) const;

    // The first occurrence of `pattern` (a whole text in this charset, not
    // empty) at or after `from` (a character start) that starts a
    // character; std::string_view::npos when there is none.
    std::size_t find(std::string_view bytes, std::string_view pattern, std::size_t from = 0) const;

    // The first character start at or after `target`, walking from `from`
    // (a character start); at most the size.
    std::size_t characterStartFrom(std::string_view bytes, std::size_t from,
                                   std::size_t target) const;

    // The line feed as a character of this charset.
    std::string_view lineFeed() const;
    // The next line feed at or after `from` (a character start) that is a
    // character of its own.
    std::size_t findLineFeed(std::string_view bytes, std::size_t from = 0) const;

    // Whether every byte belongs to a well-formed character of the charset:
    // no lone or misplaced byte in UTF-8, no lone surrogate in UTF-16, and in
    // GBK, GB18030 and Big5 no high byte without a trail the charset has.
    // With `last`, a character cut short at the very end is let pass: it is
    // copied as it stands.
    bool wellFormed(std::string_view bytes, bool last) const;

  private:
    Charset charset_;
};

// The last check of a changed text before it takes the old one's place:
// told the new text piece by piece, kept bytes of the old text and added
// bytes in their order, it finds any edit that would split a character or
// join two, so that the new text reads as the old one outside its edits.
// Each piece starts where the one before ended; the old text is well formed.
class EditCheck {
  public:
    explicit EditCheck(TextRule rule) : rule_(rule) {}

    void kept(std::string_view piece) {
        // Only the old text's own end may leave a character open.
        open_ = open_ || (!piece.empty() && rule_.unfinishedTail(piece) != 0);
    }
    // Bytes of the old text taken out: whole characters too.
    void removed(std::string_view piece) { added(piece); }
    void added(std::string_view piece) {
        broken_ = broken_ || (!piece.empty() && (open_ || !rule_.wellFormed(piece, false) ||
                                                 rule_.unfinishedTail(piece) != 0));
    }
    bool broken() const { return broken_; }

  private:
    TextRule rule_;
    bool open_ = false;
    bool broken_ = false;
};

}  // namespace juanzhi
