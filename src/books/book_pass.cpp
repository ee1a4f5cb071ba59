#include "books/book_pass.h"

#include <algorithm>

#include "books/book_encoding.h"
#include "core/text_blocks.h"
#include "core/text_rule.h"

namespace juanzhi {

BookReading readBook(const platform::OsFile& book, BlockBuffer& buffer, BookSink& sink,
                     std::optional<Encoding> told) {
    const BookEncoding found = findBookEncoding(book, buffer, told);
    if (found.problem) {
        return {std::nullopt, found.problem};
    }
    BookReading reading{found.encoding, sink.encoding(found.encoding)};
    if (reading.problem) {
        return reading;
    }
    const TextRule rule(found.encoding.charset);
    const std::string_view mark = byteOrderMark(found.encoding);
    // The mark is the start of the first text part, and with tiny blocks
    // of the next ones too: gathered until whole.
    std::string markSeen;
    bool textEnded = false;
    TextBlocks blocks(book, buffer, rule, found.firstBlock);
    while (!sink.stopped()) {
        const auto block = blocks.next();
        if (!block) {
            reading.problem = Problem::CannotRead;
            return reading;
        }
        std::string_view text = block->text;
        if (markSeen.size() < mark.size()) {
            const std::size_t taken = std::min(mark.size() - markSeen.size(), text.size());
            markSeen.append(text.substr(0, taken));
            text.remove_prefix(taken);
            if (markSeen.size() == mark.size()) {
                sink.mark(markSeen);
            }
        }
        const bool textEnds = block->last || !block->after.empty();
        // A book whose bytes leave the encoding found at its start would be
        // walked by the wrong rule.
        if (!rule.wellFormed(text, textEnds)) {
            reading.problem = Problem::MixedEncoding;
            return reading;
        }
        // Only a run of end-of-text marks may follow a book's text: anything
        // else there (NUL, binary data) is no plain text, which a job would
        // cut short or damage.
        if (!rule.onlyEndMarks(block->after)) {
            reading.problem = Problem::NotPlainText;
            return reading;
        }
        // Judged where the text ends; the blocks after hold only marks.
        if (textEnds && !textEnded) {
            reading.endsInCutCharacter = rule.unfinishedTail(text) > 0;
            textEnded = true;
        }
        sink.text(text, textEnds);
        if (!block->after.empty()) {
            sink.endMarks(block->after);
        }
        if (block->last) {
            break;
        }
    }
    return reading;
}

}  // namespace juanzhi
