#include "books/split.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>

#include "books/book_encoding.h"
#include "books/file_name.h"
#include "books/heading.h"
#include "core/block_size.h"
#include "core/character_rule.h"
#include "core/commit_group.h"
#include "core/path.h"
#include "core/pending_file.h"
#include "core/platform.h"
#include "core/text_file.h"
#include "core/text_rule.h"
#include "core/writer_lock.h"

namespace juanzhi {

using platform::FileError;

namespace {

constexpr std::size_t NotFound = std::string_view::npos;

// How the lines of a book in its own encoding are found and judged: a line
// is a heading when the same line in GBK is one, so a book in another
// encoding has its lines that hold "第" put into GBK to be judged.
class LineReader {
  public:
    explicit LineReader(Charset charset)
        : rule_(charset),
          native_(charset == Charset::Gbk || charset == Charset::Gb18030),
          chapterStart_(textInCharset(ByteText(ChapterStart), charset).value_or(std::string())) {}

    std::size_t lineFeedBytes() const { return rule_.lineFeed().size(); }

    // The next line feed at or after `at`, in a buffer whose line starts at
    // `lineStart` (a character start).
    std::size_t nextLineFeed(std::string_view bytes, std::size_t lineStart, std::size_t at) const {
        if (!native_) {
            return rule_.findLineFeed(bytes, at);
        }
        // A line break is a byte of its own unless it is the second byte of
        // a pair; only the run of high bytes in front of it tells.
        for (std::size_t lineEnd = bytes.find('\n', at); lineEnd != NotFound;
             lineEnd = bytes.find('\n', lineEnd + 1)) {
            if (isCharacterStart(bytes, lineStart, lineEnd)) {
                return lineEnd;
            }
        }
        return NotFound;
    }

    // The end of the part of a long line that can be looked through now:
    // a character cut by the end of the buffer waits.
    std::size_t wholeUpTo(std::string_view bytes, std::size_t lineStart) const {
        if (native_) {
            return walkToCharacterStart(bytes, lineStart, bytes.size() - 1);
        }
        return bytes.size() - rule_.unfinishedTail(bytes.substr(lineStart));
    }

    // The line's text as GBK judges it: the same bytes, or the line put
    // into the program's code page; nothing when it holds no "第" or does
    // not convert.
    std::optional<std::string> inGbk(std::string_view line) const {
        if (native_) {
            return std::string(line);
        }
        const std::string_view text = line.substr(0, rule_.textLengthBeforeStop(line));
        if (chapterStart_.empty() || rule_.find(text, chapterStart_) == NotFound) {
            return std::nullopt;
        }
        const auto converted = textFromCharset(rule_.charset(), text);
        if (!converted) {
            return std::nullopt;
        }
        return std::string(converted->bytes());
    }

    // How many bytes whole characters take in GBK, so that the distance
    // between headings is the same whatever encoding a book is in. A
    // character GBK has no place for counts as GB18030 writes it.
    std::int64_t gbkBytes(std::string_view part) const {
        std::int64_t count = 0;
        switch (rule_.charset()) {
            case Charset::Utf8:
                for (const char c : part) {
                    const auto byte = static_cast<unsigned char>(c);
                    if ((byte & 0xC0) != 0x80) {
                        count += byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : 2;
                    }
                }
                return count;
            case Charset::Utf16Le:
            case Charset::Utf16Be: {
                const bool little = rule_.charset() == Charset::Utf16Le;
                for (std::size_t at = 0; at + 1 < part.size(); at += 2) {
                    const auto unit = static_cast<unsigned>(
                                          static_cast<unsigned char>(part[at + (little ? 1 : 0)]))
                                          << 8 |
                                      static_cast<unsigned char>(part[at + (little ? 0 : 1)]);
                    // A surrogate pair counts once, by its first unit.
                    count += unit < 0x80                       ? 1
                             : unit >= 0xD800 && unit < 0xDC00 ? 4
                             : unit >= 0xDC00 && unit < 0xE000 ? 0
                                                               : 2;
                }
                return count;
            }
            default:  // GBK and GB18030 themselves, and Big5's pairs
                return static_cast<std::int64_t>(part.size());
        }
    }

    bool isHeading(std::string_view line) const {
        if (native_) {
            return isChapterHeading(line);
        }
        const auto gbk = inGbk(line);
        return gbk && isChapterHeading(*gbk);
    }

    // Adds a part of a long line to its marks; `gbkOffset` counts what has
    // been added so far, as GBK bytes. Returns the part's length in GBK.
    std::size_t addPart(HeadingMarks& marks, std::string_view part, std::size_t gbkOffset) const {
        if (native_) {
            marks.add(part, gbkOffset);
            return part.size();
        }
        const std::string_view text = part.substr(0, rule_.textLengthBeforeStop(part));
        const auto converted = textFromCharset(rule_.charset(), text);
        const std::string gbk = converted ? std::string(converted->bytes()) : std::string();
        // A stop ends the line's text for the marks too.
        marks.add(text.size() < part.size() ? gbk + std::string(1, '\0') : gbk, gbkOffset);
        return gbk.size();
    }

  private:
    TextRule rule_;
    bool native_;
    std::string chapterStart_;
};

// The boundaries of the pieces: 0, the offset of every heading line at
// least MinimumPieceBytes (counted as the same text in GBK) after the one
// kept before it, the book's size (as
// pruneBoundaries keeps them, pruned as they are found so that only the
// kept ones are held). Lines are looked for after the book's byte-order
// mark (`start` bytes). Nothing when the book cannot be read.
// Memory stays within two blocks: of a line longer than a block, what has
// been looked through is kept only as its marks.
std::optional<std::vector<std::int64_t>> scanBoundaries(const platform::OsFile& book,
                                                        const LineReader& lines,
                                                        std::int64_t start) {
    std::vector<std::int64_t> boundaries{0};
    std::int64_t keptGbk = 0;  // where the last kept boundary is, in GBK bytes of the text
    const auto heading = [&](std::int64_t offset, std::int64_t gbkOffset) {
        if (gbkOffset - keptGbk >= MinimumPieceBytes) {
            boundaries.push_back(offset);
            keptGbk = gbkOffset;
        }
    };
    std::int64_t lineGbk = 0;       // where the current line starts, in GBK bytes of the text
    std::int64_t foldedWeight = 0;  // the GBK bytes of the part of it looked through
    std::string buffer;
    std::int64_t bufferOffset = start;  // where buffer[0] is in the book
    std::size_t lineStart = 0;
    std::size_t at = 0;                    // where the search for the next line break goes on
    std::size_t folded = 0;                // bytes of the current line already looked through
    std::size_t foldedGbk = 0;             // the same, counted as GBK bytes
    std::optional<HeadingMarks> longLine;  // the marks of those bytes
    const auto lineIsHeading = [&](std::string_view rest) {
        if (!longLine) {
            return lines.isHeading(rest);
        }
        lines.addPart(*longLine, rest, foldedGbk);
        return longLine->isHeading();
    };
    const auto lineOffset = [&] {
        return bufferOffset + static_cast<std::int64_t>(lineStart) -
               static_cast<std::int64_t>(folded);
    };
    const std::size_t lineFeed = lines.lineFeedBytes();
    bool atEnd = false;
    while (!atEnd) {
        buffer.erase(0, lineStart);
        bufferOffset += static_cast<std::int64_t>(lineStart);
        at -= lineStart;
        lineStart = 0;

        const std::size_t kept = buffer.size();
        buffer.resize(kept + BlockBytes);
        const auto got = book.readAt(bufferOffset + static_cast<std::int64_t>(kept),
                                     buffer.data() + kept, BlockBytes);
        if (!got) {
            return std::nullopt;
        }
        buffer.resize(kept + *got);
        atEnd = *got == 0;

        const std::string_view bytes = buffer;
        for (std::size_t lineEnd = lines.nextLineFeed(bytes, lineStart, at); lineEnd != NotFound;
             lineEnd = lines.nextLineFeed(bytes, lineStart, lineEnd + lineFeed)) {
            if (lineIsHeading(bytes.substr(lineStart, lineEnd - lineStart))) {
                heading(lineOffset(), lineGbk);
            }
            lineGbk += foldedWeight +
                       lines.gbkBytes(bytes.substr(lineStart, lineEnd + lineFeed - lineStart));
            foldedWeight = 0;
            lineStart = lineEnd + lineFeed;
            folded = 0;
            foldedGbk = 0;
            longLine.reset();
        }
        // What follows the last line break has been looked through, but
        // for the start of a line feed that the next block completes.
        at = std::max(lineStart, bytes.size() - std::min(bytes.size(), lineFeed - 1));
        if (!atEnd && bytes.size() - lineStart > BlockBytes) {
            // Looked through up to its last whole character; one cut by the
            // end of the block waits for the rest of it.
            const std::size_t end = lines.wholeUpTo(bytes, lineStart);
            if (!longLine) {
                longLine.emplace();
            }
            foldedGbk +=
                lines.addPart(*longLine, bytes.substr(lineStart, end - lineStart), foldedGbk);
            folded += end - lineStart;
            foldedWeight += lines.gbkBytes(bytes.substr(lineStart, end - lineStart));
            bufferOffset += static_cast<std::int64_t>(end);
            buffer.erase(0, end);
            at = buffer.size() - std::min(buffer.size(), lineFeed - 1);
            lineStart = 0;
        }
    }
    // The last line has no line break.
    if (lineStart < buffer.size() || longLine) {
        if (lineIsHeading(std::string_view(buffer).substr(lineStart))) {
            heading(lineOffset(), lineGbk);
        }
    }
    boundaries.push_back(bufferOffset + static_cast<std::int64_t>(buffer.size()));
    return boundaries;
}

enum class Copy { Done, ReadFailed, WriteFailed };

// Appends the book's bytes [from, to) to `piece`.
Copy copyRange(const platform::OsFile& book, std::int64_t from, std::int64_t to, PendingFile& piece,
               std::string& block, FileError& writeError) {
    while (from < to) {
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(to - from, static_cast<std::int64_t>(block.size())));
        const auto got = book.readAt(from, block.data(), wanted);
        if (!got || *got == 0) {
            return Copy::ReadFailed;  // the book shrank or broke since the scan
        }
        writeError = piece.append(std::string_view(block.data(), *got));
        if (writeError != FileError::None) {
            return Copy::WriteFailed;
        }
        from += static_cast<std::int64_t>(*got);
    }
    return Copy::Done;
}

}  // namespace

std::vector<std::int64_t> pruneBoundaries(std::vector<std::int64_t> boundaries) {
    if (boundaries.size() <= 2) {
        return boundaries;
    }
    std::vector<std::int64_t> kept{boundaries.front()};
    for (std::size_t i = 1; i + 1 < boundaries.size(); ++i) {
        if (boundaries[i] - kept.back() >= MinimumPieceBytes) {
            kept.push_back(boundaries[i]);
        }
    }
    kept.push_back(boundaries.back());
    return kept;
}

ByteText piecePath(const ByteText& folder, const ByteText& name, std::int64_t number,
                   Numbering numbering) {
    const ByteText digits = numberToText(static_cast<std::int32_t>(number));
    const ByteText fileName = numbering == Numbering::Prefix
                                  ? concatTexts(digits, ByteText("_"), name, ByteText(".txt"))
                                  : concatTexts(name, ByteText("_"), digits, ByteText(".txt"));
    // Without a folder the pieces go to the working folder, never to the root.
    return folder.empty() ? fileName : joinPath(folder, fileName);
}

namespace {

SplitResult splitWholeBook(const ByteText& bookPath, const ByteText& name, Numbering numbering,
                           const ByteText& folder, std::optional<Encoding> told) {
    SplitResult result;
    const ByteText pieceName = mendFileName(name);
    result.folder = folder;
    result.name = pieceName;
    result.numbering = numbering;
    if (pieceName.empty()) {
        result.failures.push_back({bookPath, Problem::BadName});
        return result;
    }
    const auto opened =
        platform::openFile(bookPath, platform::Access::ReadOnly, platform::Creation::MustExist);
    if (!opened.file) {
        result.failures.push_back({bookPath, readProblem(opened.error)});
        return result;
    }
    const platform::OsFile& book = *opened.file;
    std::string block(BlockBytes, '\0');
    const BookEncoding found = findBookEncoding(book, block, told);
    if (found.problem) {
        result.failures.push_back({bookPath, *found.problem});
        return result;
    }
    result.encoding = found.encoding;
    // Every piece starts with the book's mark, so that each opens in its
    // encoding in a reader; the first has the book's own.
    const std::string_view mark = byteOrderMark(found.encoding);
    const auto scanned = scanBoundaries(book, LineReader(found.encoding.charset),
                                        static_cast<std::int64_t>(mark.size()));
    if (!scanned) {
        result.failures.push_back({bookPath, Problem::CannotRead});
        return result;
    }
    const std::vector<std::int64_t>& boundaries = *scanned;
    const auto pieceCount = static_cast<std::int64_t>(boundaries.size()) - 1;

    // A piece in the book's place would leave the book cut to that piece.
    const auto bookIdentity = book.identity();
    for (std::int64_t number = 1; number <= pieceCount; ++number) {
        const auto pieceIdentity =
            platform::fileIdentity(piecePath(folder, pieceName, number, numbering));
        if (pieceIdentity && pieceIdentity == bookIdentity) {
            result.failures.push_back({bookPath, Problem::PieceWouldBeBook});
            return result;
        }
    }

    PendingFile::clearAbandonedBeside(piecePath(folder, pieceName, 1, numbering));
    // Which pieces are in place: the count reported is of those from 1 on
    // without a gap.
    std::vector<bool> inPlace(static_cast<std::size_t>(pieceCount) + 1, false);
    const auto failed = [&result](const ByteText& path, Problem problem) {
        result.failures.push_back({path, problem});
    };
    // A piece that replaces a file already there (an earlier split's piece,
    // or any file of that name) waits for the disk with its group and holds
    // that file's lock, since that file may be a book; a new piece can be
    // made again from the book and is not waited for.
    CommitGroup replacing([&](std::size_t number, FileError committed) {
        if (committed == FileError::None) {
            inPlace[number] = true;
        } else {
            failed(result.piece(static_cast<std::int64_t>(number)), writeProblem(committed));
        }
    });
    for (std::int64_t number = 1; number <= pieceCount && result.failures.empty(); ++number) {
        const ByteText path = piecePath(folder, pieceName, number, numbering);
        // Written beside its name and moved there once whole; a link of
        // that name is replaced, never written through.
        FileError why = FileError::None;
        auto piece = PendingFile::create(path, why);
        if (!piece) {
            failed(path, writeProblem(why));  // the pieces after it would fail alike
            break;
        }
        const auto index = static_cast<std::size_t>(number - 1);
        if (number > 1 && !mark.empty()) {
            why = piece->append(mark);
            if (why != FileError::None) {
                failed(path, writeProblem(why));
                break;
            }
        }
        const Copy copied =
            copyRange(book, boundaries[index], boundaries[index + 1], *piece, block, why);
        if (copied != Copy::Done) {
            failed(copied == Copy::ReadFailed ? bookPath : path,
                   copied == Copy::ReadFailed ? Problem::CannotRead : writeProblem(why));
            break;
        }
        auto older = openForWriting(path, platform::Access::WriteOnly);
        if (older.file) {
            replacing.add(static_cast<std::size_t>(number), std::move(*piece),
                          std::move(*older.file));
            continue;
        }
        why = older.error == FileError::NotFound ? piece->commit(PendingFile::Flush::Skip)
                                                 : older.error;
        if (why != FileError::None) {
            failed(path, writeProblem(why));
            break;
        }
        inPlace[static_cast<std::size_t>(number)] = true;
    }
    replacing.commit();
    while (result.pieceCount < pieceCount &&
           inPlace[static_cast<std::size_t>(result.pieceCount + 1)]) {
        ++result.pieceCount;
    }
    return result;
}

}  // namespace

SplitResult splitBook(const ByteText& bookPath, const ByteText& name, Numbering numbering,
                      const ByteText& folder, std::optional<Encoding> told) {
    try {
        return splitWholeBook(bookPath, name, numbering, folder, told);
    } catch (const std::bad_alloc&) {
        SplitResult result;
        result.failures.push_back({bookPath, Problem::OutOfMemory});
        return result;
    }
}

}  // namespace juanzhi
