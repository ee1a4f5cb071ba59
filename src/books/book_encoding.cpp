#include "books/book_encoding.h"

#include "books/book_pass.h"
#include "books/encoding_labels.h"

#include "text/block_size.h"

namespace juanzhi {

namespace {

// A title line lies within this; one read, however the book goes on.
constexpr std::size_t StartBytes = 16384;
constexpr std::size_t SliceBytes = 16384;
// Each part of a book is also read on its own, for a part in another
// encoding that the whole book's counts would drown: a KiB at a time in the
// first 16 KiB, where a title page added in another encoding lies, then
// 4 KiB at a time, which a chapter fills.
constexpr std::size_t StartWindowBytes = 1024;
constexpr std::size_t WindowBytes = 4096;

std::size_t windowAt(std::uint64_t offset) {
    return offset < SliceBytes ? StartWindowBytes : WindowBytes;
}

}  // namespace

void EncodingDecision::feed(std::string_view bytes) {
    // Window by window, and at each 16 KiB mark asked whether it has seen
    // enough: so the decision comes from the same bytes whatever the
    // blocks read.
    while (!bytes.empty()) {
        const std::size_t window = windowAt(fed_);
        const std::size_t toWindow = window - static_cast<std::size_t>(fed_ % window);
        const std::string_view part = bytes.substr(0, toWindow);
        detector_.feed(part);
        fed_ += part.size();
        bytes.remove_prefix(part.size());
        if (fed_ % window != 0) {
            break;
        }
        detector_.closeWindow();
        if (!early_ && fed_ % SliceBytes == 0 && detector_.decided()) {
            early_ = detector_.result(false);
            detector_.confirmOnly();
        }
    }
}

Detection EncodingDecision::start() const {
    return early_ ? *early_ : detector_.result(false);
}

Detection EncodingDecision::whole() {
    detector_.closeWindow();
    const Detection all = joinedBooks(detector_.result(true));
    if (!early_) {
        return all;  // the start was the whole book
    }
    const Detection first = joinedBooks(*early_);
    // A mark stands unless the whole book belies it.
    if (first.certainty == Certainty::Marked) {
        return all;
    }
    if (first.unreadable != Unreadable::None) {
        return first;
    }
    if (all.unreadable != Unreadable::None) {
        return all;
    }
    // GBK and GB18030 walk alike: a four-byte character further on makes
    // a GBK book GB18030, which confirms it.
    const auto family = [](Charset charset) {
        return charset == Charset::Gb18030 ? Charset::Gbk : charset;
    };
    if (family(first.encoding.charset) == family(all.encoding.charset)) {
        return all;
    }
    return {all.encoding, Certainty::Unsure, Unreadable::None, rivalOf(first.encoding)};
}

Detection EncodingDecision::joinedBooks(const Detection& detection) const {
    // A part clearly in GBK and a part clearly in Big5: whichever the whole
    // is taken for, the other part would be misread.
    const Charset charset = detection.encoding.charset;
    const bool legacy =
        charset == Charset::Gbk || charset == Charset::Gb18030 || charset == Charset::Big5;
    if (detection.unreadable != Unreadable::None || !legacy ||
        detection.certainty == Certainty::Marked) {
        return detection;
    }
    const bool big5 = charset == Charset::Big5;
    if (detector_.windowReadAs(big5 ? Charset::Gbk : Charset::Big5)) {
        return {{}, Certainty::Likely, Unreadable::Mixed};
    }
    return detection;
}

std::optional<Problem> decisionProblem(const Detection& detection) {
    if (const auto problem = unreadableProblem(detection.unreadable)) {
        return problem;
    }
    if (detection.certainty == Certainty::Unsure) {
        return Problem::uncertain(detection.encoding, detection.rival);
    }
    return std::nullopt;
}

std::optional<Problem> unreadableProblem(Unreadable unreadable) {
    switch (unreadable) {
        case Unreadable::None:
            return std::nullopt;
        case Unreadable::Binary:
            return Problem::NotPlainText;
        case Unreadable::Utf32:
        case Unreadable::DamagedUtf16:
            return Problem::UnknownEncoding;
        case Unreadable::DamagedUtf8:
            return Problem::DamagedUtf8;
        case Unreadable::NotChinese:
            return Problem::NotChinese;
        case Unreadable::Unknown:
            return Problem::EncodingUnclear;
        case Unreadable::Mixed:
            return Problem::MixedEncoding;
    }
    return Problem::UnknownEncoding;
}

Encoding toldEncoding(Encoding told, std::string_view start) {
    // GBK has no mark of its own; one at its start is GB18030's.
    const Charset charset = told.charset;
    const std::string_view mark =
        byteOrderMarkOf(charset == Charset::Gbk ? Charset::Gb18030 : charset);
    if (!mark.empty() && start.starts_with(mark)) {
        return {charset == Charset::Gbk ? Charset::Gb18030 : charset, true};
    }
    return {charset, false};
}

BookEncoding findBookEncoding(const platform::OsFile& book, BlockBuffer& buffer,
                              std::optional<Encoding> told) {
    if (told) {
        const auto got = book.readAt(0, buffer.data(), BlockBytes);
        if (!got) {
            return {{}, readProblem(got.error()), 0, std::nullopt};
        }
        const std::string_view start(buffer.data(), *got);
        const Encoding encoding = toldEncoding(*told, start);
        // A named encoding settles what the bytes leave open, never what
        // they settle: a book with another's mark, or that can only be
        // UTF-8, UTF-16 or GB18030, read in the one named would be garbled.
        const Detection found = detectEncoding(start, *got < BlockBytes);
        const bool settled =
            (found.certainty == Certainty::Marked || found.certainty == Certainty::Sure) &&
            found.unreadable == Unreadable::None;
        if (settled && !(sameBytesIn(found.encoding.charset, encoding.charset) &&
                         found.encoding.byteOrderMark == encoding.byteOrderMark)) {
            return {{}, Problem::notTold(found.encoding, encoding), 0, std::nullopt};
        }
        return {encoding, std::nullopt, *got, std::nullopt};
    }
    EncodingDecision decision;
    std::int64_t offset = 0;
    std::size_t firstBlock = 0;
    bool complete = false;
    while (!decision.early()) {
        const auto got = book.readAt(offset, buffer.data(), BlockBytes);
        if (!got) {
            return {{}, readProblem(got.error()), 0, std::nullopt};
        }
        if (*got == 0) {
            complete = true;
            break;
        }
        firstBlock = offset == 0 ? *got : 0;
        decision.feed(std::string_view(buffer.data(), *got));
        offset += static_cast<std::int64_t>(*got);
    }
    // All of a book already read is decided as the whole book is.
    const Detection found = complete ? decision.whole() : decision.start();
    if (const auto problem = decisionProblem(found)) {
        return {{}, problem, 0, std::nullopt};
    }
    BookEncoding result{found.encoding, std::nullopt, firstBlock, std::nullopt};
    // What a mark says, or all of a book already read, needs no confirming.
    if (found.certainty != Certainty::Marked && !complete) {
        result.decision = std::move(decision);
    }
    return result;
}

BookEncoding findBookEncoding(const ByteText& path) {
    const auto book =
        platform::openFile(path, platform::Access::ReadOnly, platform::Creation::MustExist);
    if (!book.file) {
        return {{}, readProblem(book.error), 0, std::nullopt};
    }
    BlockBuffer buffer;
    return findBookEncoding(*book.file, buffer);
}

bool readStart(const platform::OsFile& book, std::string& start) {
    start.assign(StartBytes, '\0');
    std::size_t filled = 0;
    while (filled < start.size()) {
        const auto got = book.readAt(static_cast<std::int64_t>(filled), start.data() + filled,
                                     start.size() - filled);
        if (!got) {
            return false;
        }
        if (*got == 0) {
            break;
        }
        filled += *got;
    }
    start.resize(filled);
    return true;
}

BookDetection detectBook(const ByteText& path, BlockBuffer& buffer) {
    const auto book =
        platform::openFile(path, platform::Access::ReadOnly, platform::Creation::MustExist);
    if (!book.file) {
        return {{}, readProblem(book.error), 0, true, std::nullopt};
    }
    EncodingDecision decision;
    for (std::int64_t offset = 0;;) {
        const auto got = book.file->readAt(offset, buffer.data(), buffer.size());
        if (!got) {
            return {{}, readProblem(got.error()), 0, true, std::nullopt};
        }
        if (*got == 0) {
            break;
        }
        decision.feed(std::string_view(buffer.data(), *got));
        offset += static_cast<std::int64_t>(*got);
        // No text: no later byte can make it one, so a large file of data
        // is not read to its end. A text is, as its end may still tell.
        if (decision.early()) {
            const Detection early = decision.start();
            if (early.unreadable == Unreadable::Binary || early.unreadable == Unreadable::Utf32) {
                return {early, std::nullopt, decision.fed(), false, std::nullopt};
            }
        }
    }
    const Detection whole = decision.whole();
    // Where a job would refuse the book, or reads it more closely (what
    // follows a NUL or 0x1A or a mark, a last character cut short),
    // `detect` says what the jobs would: their reading decides from the
    // start and checks the rest, and may name another reason.
    BookDetection found{whole, std::nullopt, decision.fed(), true, std::nullopt};
    if (decision.needsCloserLook(whole.encoding.charset) || decisionProblem(whole)) {
        const BookReading checked = checkBook(*book.file, buffer);
        if (checked.problem && checked.problem != decisionProblem(whole)) {
            found.refusal = checked.problem;
        }
    }
    return found;
}

std::optional<std::string> toldDisagreement(const ByteText& path, Encoding told) {
    BlockBuffer buffer;
    const BookDetection found = detectBook(path, buffer);
    const Detection& own = found.detection;
    const bool clear = own.certainty == Certainty::Marked || own.certainty == Certainty::Sure ||
                       own.certainty == Certainty::Likely;
    // Bytes that are no text say so themselves, whatever was named.
    if (found.problem || !clear || own.unreadable != Unreadable::None ||
        sameBytesIn(own.encoding.charset, told.charset)) {
        return std::nullopt;
    }
    return "指定为 " + std::string(encodingLabel({told.charset, false})) + "，但它像 " +
           std::string(encodingLabel({own.encoding.charset, false}));
}

bool sameBytesIn(Charset from, Charset to) {
    return from == to || (from == Charset::Gbk && to == Charset::Gb18030);
}

Problem conversionProblem(Charset from, std::string_view bytes) {
    return decodeText(from, bytes) ? Problem::NotConvertible : Problem::MixedEncoding;
}

TypedText::TypedText(const ByteText& text)
    : codePage_(std::string(text.bytes())), unicode_(decodeText(Charset::Gb18030, text.bytes())) {}

TypedText TypedText::lines(std::u16string_view text) {
    std::u16string lines;
    lines.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n') {
            continue;  // its LF ends the line
        }
        if (text[at] == u'\n') {
            lines += u"\r\n";
        } else {
            lines += text[at];
        }
    }
    TypedText typed;
    // A NUL would make a book no plain text; a lone surrogate is no
    // character in any charset.
    typed.savable_ =
        lines.find(u'\0') == std::u16string::npos && encodeText(Charset::Utf8, lines).has_value();
    typed.unicode_ = std::move(lines);
    return typed;
}

TypedText TypedText::followedBy(std::string_view more) const {
    TypedText longer;
    longer.savable_ = savable_;
    if (codePage_) {
        longer.codePage_ = *codePage_ + std::string(more);
    }
    if (unicode_) {
        longer.unicode_ = *unicode_ + std::u16string(more.begin(), more.end());
    }
    return longer;
}

const std::optional<std::string>& TypedText::in(Charset charset) {
    auto& slot = converted_[static_cast<std::size_t>(charset)];
    if (slot) {
        return *slot;
    }
    if (!savable_) {
        slot.emplace(std::nullopt);
    } else if (charset == Charset::Gbk || charset == Charset::Gb18030) {
        // Through GB18030, whose two-byte characters are GBK's: a GBK book
        // takes exactly those.
        const auto bytes = codePage_ ? codePage_
                                     : (unicode_ ? encodeText(Charset::Gb18030, *unicode_)
                                                 : std::optional<std::string>());
        slot.emplace(bytes ? textInCharset(ByteText(*bytes), charset) : std::nullopt);
    } else {
        slot.emplace(unicode_ ? encodeText(charset, *unicode_) : std::nullopt);
    }
    return *slot;
}

}  // namespace juanzhi
