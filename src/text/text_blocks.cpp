#include "text/text_blocks.h"

#include <algorithm>
#include <utility>

#include "text/block_size.h"
#include "text/character_rule.h"

namespace juanzhi {

TextBlocks::TextBlocks(const platform::OsFile& book, BlockBuffer& buffer, TextRule rule,
                       std::size_t alreadyRead)
    : book_(book), buffer_(buffer), rule_(rule), alreadyRead_(alreadyRead) {}

std::optional<TextBlocks::Block> TextBlocks::next() {
    const std::size_t carried = carried_;
    std::copy(tail_, tail_ + carried, buffer_.data());
    // The first block may be in the buffer already (carrying nothing).
    const platform::ReadResult got =
        alreadyRead_ > 0 ? platform::ReadResult(std::exchange(alreadyRead_, 0))
                         : book_.readAt(offset_, buffer_.data() + carried, BlockBytes);
    if (!got) {
        readError_ = got.error();
        return std::nullopt;
    }
    offset_ += static_cast<std::int64_t>(*got);
    const bool atEnd = *got == 0;
    const std::string_view bytes(buffer_.data(), carried + *got);
    carried_ = 0;
    if (textEnded_) {
        return Block{{}, bytes, atEnd};
    }
    // A stop as the last byte of a cut character would end the text in
    // front of that character: it is looked for once the character is whole.
    const std::size_t tail = atEnd ? 0 : rule_.unfinishedTail(bytes);
    const std::string_view whole = bytes.substr(0, bytes.size() - tail);
    const std::size_t text = rule_.textLengthBeforeStop(whole);
    if (text < whole.size()) {
        textEnded_ = true;
        return Block{whole.substr(0, text), bytes.substr(text), atEnd};
    }
    carried_ = tail;
    std::copy(bytes.end() - static_cast<std::ptrdiff_t>(tail), bytes.end(), tail_);
    return Block{whole, {}, atEnd};
}

bool onlyEndMarks(std::string_view bytes) {
    return bytes.find_first_not_of(static_cast<char>(StopByteSub)) == std::string_view::npos;
}

}  // namespace juanzhi
