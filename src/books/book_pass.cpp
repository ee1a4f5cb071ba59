#include "books/book_pass.h"

#include <algorithm>

#include "books/book_encoding.h"
#include "text/text_blocks.h"
#include "text/text_rule.h"

namespace juanzhi {

BookReading readBook(const platform::OsFile& book, BlockBuffer& buffer, BookSink& sink,
                     std::optional<Encoding> told) {
    const BookEncoding found = findBookEncoding(book, buffer, told);
    if (found.problem) {
        return {std::nullopt, found.problem};
    }
    // A decision from the book's start holds only if the rest confirms it.
    std::optional<EncodingDecision> decision = found.decision;
    const std::uint64_t decidedFrom = decision ? decision->fed() : 0;
    std::uint64_t passed = 0;  // bytes of the book handed on so far
    const auto confirm = [&](std::string_view bytes) {
        const std::uint64_t from = passed;
        passed += bytes.size();
        if (decision && passed > decidedFrom) {
            decision->feed(bytes.substr(
                static_cast<std::size_t>(std::max<std::uint64_t>(from, decidedFrom) - from)));
        }
    };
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
            reading.problem = readProblem(blocks.readError());
            return reading;
        }
        confirm(block->text);
        confirm(block->after);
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
            if (decision) {
                const Detection all = decision->whole();
                reading.problem = decisionProblem(all);
                // A four-byte character further on: the GBK book found at the
                // start is GB18030, and says so.
                if (!reading.problem && all.encoding.charset == Charset::Gb18030) {
                    reading.encoding = all.encoding;
                }
            }
            // A book cut inside its last character (a download cut short)
            // is no whole text of its encoding: every job leaves it alone.
            if (!reading.problem && reading.endsInCutCharacter) {
                reading.problem = Problem::CutAtEnd;
            }
            break;
        }
    }
    return reading;
}

namespace {

class NoSink : public BookSink {
  public:
    void mark(std::string_view) override {}
    void text(std::string_view, bool) override {}
    void endMarks(std::string_view) override {}
};

}  // namespace

BookReading checkBook(const platform::OsFile& book, BlockBuffer& buffer,
                      std::optional<Encoding> told) {
    NoSink sink;
    return readBook(book, buffer, sink, told);
}

}  // namespace juanzhi
