#include "books/split.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>

#include "books/book_encoding.h"
#include "books/book_lines.h"
#include "books/book_pass.h"
#include "books/file_name.h"
#include "books/heading.h"
#include "files/commit_group.h"
#include "files/pending_file.h"
#include "files/writer_lock.h"
#include "platform/path.h"
#include "platform/platform.h"
#include "text/block_size.h"
#include "text/character_rule.h"
#include "text/text_rule.h"

namespace juanzhi {

using platform::FileError;

namespace {

// Keeps a heading at least MinimumPieceBytes (counted as the same text in
// GBK) after the one kept before it, as pruneBoundaries keeps them.
class KeptHeadings {
  public:
    bool keeps(std::int64_t gbkOffset) {
        if (gbkOffset - keptGbk_ < MinimumPieceBytes) {
            return false;
        }
        keptGbk_ = gbkOffset;
        return true;
    }

  private:
    std::int64_t keptGbk_ = 0;
};

// The boundaries of the pieces by the specified rule: 0, the offset of
// every kept heading line, the book's size. Nothing when the book cannot
// be read.
std::optional<std::vector<std::int64_t>> scanBoundaries(const platform::OsFile& book,
                                                        const LineReader& lines,
                                                        std::int64_t start) {
    std::vector<std::int64_t> boundaries{0};
    KeptHeadings kept;
    const auto size = scanLines(book, lines, start, [&](const ScannedLine& line) {
        if (line.specifiedHeading && kept.keeps(line.gbkOffset)) {
            boundaries.push_back(line.offset);
        }
    });
    if (!size) {
        return std::nullopt;
    }
    boundaries.push_back(*size);
    return boundaries;
}

enum class Copy { Done, ReadFailed, WriteFailed };

// Appends the book's bytes [from, to) to `piece`.
Copy copyRange(const platform::OsFile& book, std::int64_t from, std::int64_t to, PendingFile& piece,
               BlockBuffer& block, FileError& writeError) {
    while (from < to) {
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(to - from, static_cast<std::int64_t>(BlockBytes)));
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

int paddedWidth(std::int64_t pieceCount) {
    return static_cast<int>(std::to_string(std::max<std::int64_t>(pieceCount, 1)).size());
}

ByteText piecePath(const ByteText& folder, const ByteText& name, std::int64_t number,
                   Numbering numbering, int width) {
    std::string padded(numberToText(static_cast<std::int32_t>(number)).bytes());
    if (static_cast<int>(padded.size()) < width) {
        padded.insert(0, static_cast<std::size_t>(width) - padded.size(), '0');
    }
    const ByteText digits(padded);
    const ByteText fileName = numbering == Numbering::Prefix
                                  ? concatTexts(digits, ByteText("_"), name, ByteText(".txt"))
                                  : concatTexts(name, ByteText("_"), digits, ByteText(".txt"));
    // Without a folder the pieces go to the working folder, never to the root.
    return folder.empty() ? fileName : joinPath(folder, fileName);
}

namespace {

// The files of `folder` named as pieces of `result`'s name (by its
// numbering, with any number of digits) that are none of its pieces, the
// book aside.
std::vector<ByteText> earlierPiecesOf(const SplitResult& result,
                                      std::optional<platform::FileIdentity> book) {
    const std::string_view name = result.name.bytes();
    const std::string_view extension = ".txt";
    const auto allDigits = [](std::string_view text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    std::vector<std::pair<std::int64_t, ByteText>> found;
    for (const ByteText& entry : platform::folderEntries(result.folder, "")) {
        std::string_view file = entry.bytes();
        if (!file.ends_with(extension)) {
            continue;
        }
        file.remove_suffix(extension.size());
        std::string_view digits;
        if (result.numbering == Numbering::Suffix && file.size() > name.size() + 1 &&
            file.starts_with(name) && file[name.size()] == '_') {
            digits = file.substr(name.size() + 1);
        } else if (result.numbering == Numbering::Prefix && file.size() > name.size() + 1 &&
                   file.ends_with(name) && file[file.size() - name.size() - 1] == '_') {
            digits = file.substr(0, file.size() - name.size() - 1);
        }
        if (!allDigits(digits) || digits.size() > 9) {
            continue;
        }
        const std::int64_t number = std::stoll(std::string(digits));
        const ByteText path = result.folder.empty() ? entry : joinPath(result.folder, entry);
        if (number >= 1 && number <= result.pieceCount && result.piece(number) == path) {
            continue;  // one of this split's own
        }
        if (const auto identity = platform::fileIdentity(path); !identity || identity == book) {
            continue;
        }
        found.emplace_back(number, path);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.bytes() < b.second.bytes();
    });
    std::vector<ByteText> paths;
    paths.reserve(found.size());
    for (auto& [number, path] : found) {
        paths.push_back(std::move(path));
    }
    return paths;
}

// The plan for the open `book`; `block` is the buffer its reading uses.
SplitPlan planOpenBook(const platform::OsFile& book, const ByteText& bookPath, const ByteText& name,
                       Numbering numbering, const ByteText& folder, std::optional<Encoding> told,
                       const SplitOptions& options, bool keepTexts, BlockBuffer& block) {
    SplitPlan plan;
    plan.folder = folder;
    plan.name = mendFileName(name);
    plan.numbering = numbering;
    if (plan.name.empty()) {
        plan.failure = Failure{bookPath, Problem::BadName};
        return plan;
    }
    const BookReading found = checkBook(book, block, told);
    if (found.problem) {
        plan.failure = Failure{bookPath, *found.problem};
        return plan;
    }
    const auto start = static_cast<std::int64_t>(byteOrderMark(*found.encoding).size());
    if (options.specified() && !keepTexts) {
        // The split itself, by the specified rule, needs only where the
        // pieces start: the line reader marks those headings as it goes,
        // at a fraction of the cost of a rule's full reading of every line.
        auto scanned = scanBoundaries(book, LineReader(found.encoding->charset), start);
        if (!scanned) {
            plan.failure = Failure{bookPath, Problem::CannotRead};
            return plan;
        }
        plan.chapters.encoding = *found.encoding;
        plan.chapters.boundaries = std::move(*scanned);
        plan.chapters.pieceCount = static_cast<std::int64_t>(plan.chapters.boundaries.size()) - 1;
    } else {
        plan.chapters = planChapters(book, bookPath, *found.encoding, start, options, keepTexts);
    }
    if (plan.chapters.failure) {
        plan.failure = plan.chapters.failure;
        return plan;
    }
    const std::int64_t pieceCount = plan.pieceCount();
    if (options.padNumbers) {
        plan.numberWidth = paddedWidth(pieceCount);
    }
    // A piece in the book's place would leave the book cut to that piece;
    // one whose name a folder bears could not be put in place.
    const auto bookIdentity = book.identity();
    for (std::int64_t number = 1; number <= pieceCount; ++number) {
        const ByteText path = plan.piece(number);
        const auto pieceIdentity = platform::fileIdentity(path);
        if (pieceIdentity && pieceIdentity == bookIdentity) {
            plan.failure = Failure{bookPath, Problem::PieceWouldBeBook};
            return plan;
        }
        if (pieceIdentity && platform::isFolder(path)) {
            plan.failure = Failure{path, Problem::IsFolder};
            return plan;
        }
    }
    return plan;
}

SplitResult splitWholeBook(const ByteText& bookPath, const ByteText& name, Numbering numbering,
                           const ByteText& folder, std::optional<Encoding> told,
                           const SplitOptions& options, ExistingPieces existing) {
    SplitResult result;
    result.folder = folder;
    result.name = mendFileName(name);
    result.numbering = numbering;
    const auto opened =
        platform::openFile(bookPath, platform::Access::ReadOnly, platform::Creation::MustExist);
    if (!opened.file) {
        result.failures.push_back({bookPath, readProblem(opened.error)});
        return result;
    }
    const platform::OsFile& book = *opened.file;
    BlockBuffer block;
    const SplitPlan plan =
        planOpenBook(book, bookPath, name, numbering, folder, told, options, false, block);
    result.encoding = plan.chapters.encoding;
    if (plan.failure) {
        result.failures.push_back(*plan.failure);
        return result;
    }
    result.numberWidth = plan.numberWidth;
    const std::vector<std::int64_t>& boundaries = plan.chapters.boundaries;
    const std::int64_t pieceCount = plan.pieceCount();
    // Every piece starts with the book's mark, so that each opens in its
    // encoding in a reader; the first has the book's own.
    const std::string_view mark = byteOrderMark(result.encoding);
    const auto bookIdentity = book.identity();
    // A file of a piece's name is replaced only when the user said so: it
    // may be a book, or an earlier split's piece the user kept.
    if (existing == ExistingPieces::Refuse) {
        for (std::int64_t number = 1; number <= pieceCount; ++number) {
            if (platform::fileIdentity(result.piece(number))) {
                result.failures.push_back({result.piece(number), Problem::PieceExists});
            }
        }
        if (!result.failures.empty()) {
            return result;
        }
    }

    PendingFile::clearAbandonedBeside(result.piece(1));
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
    CommitGroup placing([&](std::size_t number, FileError committed) {
        if (committed == FileError::None) {
            inPlace[number] = true;
        } else {
            failed(result.piece(static_cast<std::int64_t>(number)), writeProblem(committed));
        }
    });
    for (std::int64_t number = 1; number <= pieceCount && result.failures.empty(); ++number) {
        const ByteText path = result.piece(number);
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
            placing.add(static_cast<std::size_t>(number), std::move(*piece),
                        std::move(*older.file));
        } else if (older.error == FileError::NotFound) {
            // In place at once, so that a piece that cannot be put there
            // stops the split before the next one is written.
            placing.addNew(static_cast<std::size_t>(number), std::move(*piece));
            placing.commit();
        } else {
            failed(path, writeProblem(older.error));
            break;
        }
    }
    placing.commit();
    while (result.pieceCount < pieceCount &&
           inPlace[static_cast<std::size_t>(result.pieceCount + 1)]) {
        ++result.pieceCount;
    }
    if (result.failures.empty()) {
        result.earlierPieces = earlierPiecesOf(result, bookIdentity);
    }
    return result;
}

}  // namespace

SplitPlan planBookSplit(const ByteText& bookPath, const ByteText& name, Numbering numbering,
                        const ByteText& folder, std::optional<Encoding> told,
                        const SplitOptions& options, bool keepTexts) {
    const auto opened =
        platform::openFile(bookPath, platform::Access::ReadOnly, platform::Creation::MustExist);
    if (!opened.file) {
        SplitPlan plan;
        plan.failure = Failure{bookPath, readProblem(opened.error)};
        return plan;
    }
    try {
        BlockBuffer block;
        return planOpenBook(*opened.file, bookPath, name, numbering, folder, told, options,
                            keepTexts, block);
    } catch (const std::bad_alloc&) {
        SplitPlan plan;
        plan.failure = Failure{bookPath, Problem::OutOfMemory};
        return plan;
    }
}

SplitResult splitBook(const ByteText& bookPath, const ByteText& name, Numbering numbering,
                      const ByteText& folder, std::optional<Encoding> told,
                      const SplitOptions& options, ExistingPieces existing) {
    try {
        return splitWholeBook(bookPath, name, numbering, folder, told, options, existing);
    } catch (const std::bad_alloc&) {
        SplitResult result;
        result.failures.push_back({bookPath, Problem::OutOfMemory});
        return result;
    }
}

}  // namespace juanzhi
