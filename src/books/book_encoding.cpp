#include "books/book_encoding.h"

#include "core/block_size.h"

namespace juanzhi {

namespace {

// A title line lies within this; one read, however the book goes on.
constexpr std::size_t StartBytes = 16384;
constexpr std::size_t SliceBytes = 16384;

}  // namespace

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
            return {{}, Problem::CannotRead};
        }
        return {toldEncoding(*told, std::string_view(buffer.data(), *got)), std::nullopt, *got};
    }
    EncodingDetector detector;
    std::int64_t offset = 0;
    std::size_t firstBlock = 0;
    bool complete = false;
    while (!detector.decided()) {
        const auto got = book.readAt(offset, buffer.data(), BlockBytes);
        if (!got) {
            return {{}, Problem::CannotRead};
        }
        if (*got == 0) {
            complete = true;
            break;
        }
        firstBlock = offset == 0 ? *got : 0;
        // Fed in slices, so that a clear book is not looked through to its
        // block's end; slices as large as the start rename looks at, so
        // that every job decides from the same bytes as rename. (In smaller
        // slices damage a few KiB in would be found by the check of the
        // whole text instead, and named otherwise.)
        const std::string_view block(buffer.data(), *got);
        for (std::size_t at = 0; at < block.size() && !detector.decided(); at += SliceBytes) {
            detector.feed(block.substr(at, SliceBytes));
        }
        offset += static_cast<std::int64_t>(*got);
    }
    const Detection found = detector.result(complete);
    if (const auto problem = unreadableProblem(found.unreadable)) {
        return {{}, problem};
    }
    return {found.encoding, std::nullopt, firstBlock};
}

BookEncoding findBookEncoding(const ByteText& path) {
    const auto book =
        platform::openFile(path, platform::Access::ReadOnly, platform::Creation::MustExist);
    if (!book.file) {
        return {{}, readProblem(book.error)};
    }
    BlockBuffer buffer;
    return findBookEncoding(*book.file, buffer);
}

std::optional<Detection> detectFromStart(const platform::OsFile& book, std::string& start,
                                         std::optional<Encoding> told) {
    start.assign(StartBytes, '\0');
    std::size_t filled = 0;
    while (filled < start.size()) {
        const auto got = book.readAt(static_cast<std::int64_t>(filled), start.data() + filled,
                                     start.size() - filled);
        if (!got) {
            return std::nullopt;
        }
        if (*got == 0) {
            break;
        }
        filled += *got;
    }
    start.resize(filled);
    if (told) {
        return Detection{toldEncoding(*told, start), Certainty::Sure};
    }
    return detectEncoding(start, filled < StartBytes);
}

BookDetection detectBook(const ByteText& path, BlockBuffer& buffer) {
    const auto book =
        platform::openFile(path, platform::Access::ReadOnly, platform::Creation::MustExist);
    if (!book.file) {
        return {{}, readProblem(book.error)};
    }
    EncodingDetector detector;
    for (std::int64_t offset = 0;;) {
        const auto got = book.file->readAt(offset, buffer.data(), buffer.size());
        if (!got) {
            return {{}, Problem::CannotRead};
        }
        if (*got == 0) {
            break;
        }
        detector.feed(std::string_view(buffer.data(), *got));
        offset += static_cast<std::int64_t>(*got);
        // No text: no later byte can make it one, so a large file of data
        // is not read to its end. A text is, as its end may still tell.
        if (detector.decided()) {
            const Detection early = detector.result(false);
            if (early.unreadable == Unreadable::Binary || early.unreadable == Unreadable::Utf32) {
                return {early, std::nullopt};
            }
        }
    }
    return {detector.result(true), std::nullopt};
}

bool sameBytesIn(Charset from, Charset to) {
    return from == to || (from == Charset::Gbk && to == Charset::Gb18030);
}

Problem conversionProblem(Charset from, std::string_view bytes) {
    return decodeText(from, bytes) ? Problem::NotConvertible : Problem::MixedEncoding;
}

const std::optional<std::string>& TypedText::in(Charset charset) {
    auto& slot = converted_[static_cast<std::size_t>(charset)];
    if (!slot) {
        slot.emplace(textInCharset(text_, charset));
    }
    return *slot;
}

}  // namespace juanzhi
