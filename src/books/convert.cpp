#include "books/convert.h"

#include <algorithm>
#include <string>

#include "books/book_change.h"
#include "books/book_encoding.h"
#include "core/pending_file.h"
#include "core/text_blocks.h"
#include "core/text_rule.h"

namespace juanzhi {

using platform::FileError;

namespace {

// Bytes of `from` in `to`: the same bytes where the charsets agree on them.
std::optional<std::string> converted(Charset from, Charset to, std::string_view bytes) {
    if (from == to || (from == Charset::Gbk && to == Charset::Gb18030) || bytes.empty()) {
        return std::string(bytes);
    }
    return convertText(from, to, bytes);
}

BookChange convertBook(const ByteText& path, const platform::OsFile& book, Encoding to,
                       std::string& blockBuffer) {
    const BookEncoding found = findBookEncoding(book, blockBuffer);
    if (found.problem) {
        return BookChange::failed(*found.problem);
    }
    const auto failed = [&found](Problem problem) {
        BookChange change = BookChange::failed(problem);
        change.encoding = found.encoding;
        return change;
    };
    const Encoding from = found.encoding;
    if (from == to || (!from.byteOrderMark && !to.byteOrderMark && from.charset == Charset::Gbk &&
                       to.charset == Charset::Gb18030)) {
        BookChange unchanged;
        unchanged.encoding = from;
        return unchanged;
    }
    FileError why = FileError::None;
    auto pending = PendingFile::create(path, why);
    if (!pending) {
        return failed(writeProblem(why));
    }
    why = pending->append(byteOrderMark(to));
    // A book whose bytes come out the same (ASCII, say) is not written.
    bool sameBytes = byteOrderMark(from) == byteOrderMark(to);
    const TextRule rule(from.charset);
    std::size_t markLeft = byteOrderMark(from).size();
    TextBlocks blocks(book, blockBuffer, rule, found.firstBlock);
    while (why == FileError::None) {
        const auto block = blocks.next();
        if (!block) {
            return failed(Problem::CannotRead);
        }
        if (!rule.onlyEndMarks(block->after)) {
            return failed(Problem::NotPlainText);
        }
        std::string_view text = block->text;
        const std::size_t skipped = std::min(markLeft, text.size());
        text.remove_prefix(skipped);
        markLeft -= skipped;
        const bool textEnds = block->last || !block->after.empty();
        if (!rule.wellFormed(text, textEnds)) {
            return failed(Problem::MixedEncoding);
        }
        const auto textIn = converted(from.charset, to.charset, text);
        const auto marksIn = converted(from.charset, to.charset, block->after);
        if (!textIn || !marksIn) {
            return failed(decodeText(from.charset, text) ? Problem::NotConvertible
                                                         : Problem::MixedEncoding);
        }
        sameBytes = sameBytes && *textIn == text && *marksIn == block->after;
        why = pending->append(*textIn);
        if (why == FileError::None) {
            why = pending->append(*marksIn);
        }
        if (block->last) {
            break;
        }
    }
    if (why != FileError::None) {
        return failed(writeProblem(why));
    }
    if (sameBytes) {
        BookChange unchanged;
        unchanged.encoding = from;
        return unchanged;
    }
    return {std::move(pending), std::nullopt, 0, from};
}

}  // namespace

std::vector<Failure> convertBooks(const std::vector<ByteText>& paths, Encoding encoding,
                                  const BookReported& onReported) {
    BookOutcomes report(paths, onReported);
    std::string blockBuffer;  // one for all the books
    // Opened for writing, so a book the user may not change is refused
    // before anything is written.
    changeBooks(paths, platform::Access::ReadWrite, writeProblem, report,
                [&](const ByteText& path, const platform::OsFile& book) {
                    return convertBook(path, book, encoding, blockBuffer);
                });
    return report.failures();
}

}  // namespace juanzhi
