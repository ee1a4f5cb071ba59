#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "text/block_buffer.h"
#include "text/text_rule.h"

namespace juanzhi {

// A book's bytes read block by block, each block split into what belongs to
// the book's text and what follows the text's end. The text ends at its
// first stop (see TextRule::textLengthBeforeStop); in a plain text only a
// run of 0x1A, the old end-of-text mark, may follow. A character cut by the
// end of a block waits for the next block, so every text part starts where
// a character starts and ends where one ends (but at the book's end).
class TextBlocks {
  public:
    // `buffer` holds the blocks; one buffer may serve book after book. The
    // book is walked by `rule`, its charset's. `alreadyRead`: the buffer
    // holds the book's first bytes, as many as one read of a block gave,
    // which then are not read again.
    TextBlocks(const platform::OsFile& book, BlockBuffer& buffer, TextRule rule = TextRule(),
               std::size_t alreadyRead = 0);

    struct Block {
        std::string_view text;   // bytes of the text
        std::string_view after;  // bytes after the text's end
        bool last = false;       // nothing follows
    };

    // The next block, valid until the next call; nothing when the book
    // cannot be read, and then readError() says why.
    std::optional<Block> next();
    platform::FileError readError() const { return readError_; }

  private:
    const platform::OsFile& book_;
    BlockBuffer& buffer_;
    TextRule rule_;
    std::int64_t offset_ = 0;  // where the next block is read
    std::size_t alreadyRead_ = 0;
    std::size_t carried_ = 0;  // bytes of a cut character, in front of the next block
    char tail_[BlockBuffer::MostCarried] = {};
    bool textEnded_ = false;
    platform::FileError readError_ = platform::FileError::None;
};

// Whether `bytes` holds nothing but end-of-text marks (0x1A).
bool onlyEndMarks(std::string_view bytes);

}  // namespace juanzhi
