#include "books/rename.h"

#include "books/book_change.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "books/book_encoding.h"
#include "books/book_pass.h"
#include "books/file_name.h"
#include "books/title.h"
#include "encoding/encoding.h"
#include "encoding/encoding_detector.h"
#include "files/commit_group.h"
#include "files/writer_lock.h"
#include "platform/path.h"
#include "platform/platform.h"
#include "text/character_rule.h"
#include "text/text_rule.h"

namespace juanzhi {

using platform::FileError;

namespace {

const ByteText BookExtension(".txt");

// A file name holds at most 255 bytes, so a title lies well within the first
// bytes of its line: no more are read, however long the line.
constexpr std::size_t NameBytes = 255;
constexpr std::size_t TitleLineBytes = 4096;

// The start of a book's first line, in the program's code page.
struct TitleLine {
    ByteText line;
    std::optional<Problem> problem;
    Encoding encoding;
};

bool holdsPrivateCharacter(Charset charset, std::string_view bytes) {
    const auto text = decodeText(charset, bytes);
    return text && std::any_of(text->begin(), text->end(),
                               [](char16_t unit) { return unit >= 0xE000 && unit <= 0xF8FF; });
}

// The start of the book's first line, up to its line break, its first stop,
// or TitleLineBytes after a byte-order mark; one CR at its end is dropped.
// It is read in the book's own encoding, found from the book's first bytes.
TitleLine firstLineStart(const platform::OsFile& book, std::optional<Encoding> told = {}) {
    // The whole book is read as every job reads it: a name is taken only
    // from a book whose encoding is sure and whose every byte fits it.
    BlockBuffer buffer;
    const BookReading checked = checkBook(book, buffer, told);
    if (checked.problem) {
        return {{}, checked.problem, checked.encoding.value_or(Encoding{})};
    }
    std::string bytes;
    if (!readStart(book, bytes)) {
        return {{}, Problem::CannotRead, {}};
    }
    const Encoding encoding = *checked.encoding;
    bytes.erase(0, std::min(bytes.size(), byteOrderMark(encoding).size()));
    bytes.resize(std::min(bytes.size(), TitleLineBytes));
    const TextRule rule(encoding.charset);
    std::size_t length = rule.textLengthBeforeStop(bytes);
    const std::size_t lineBreak = rule.findLineFeed(std::string_view(bytes).substr(0, length));
    if (lineBreak != std::string_view::npos) {
        length = lineBreak;
    } else {
        const std::size_t cut = rule.unfinishedTail(std::string_view(bytes).substr(0, length));
        // A one-line book that ends inside a character: its last one is not
        // all there, and a name from it would be a guess (été in Latin-1
        // reads as 閠 and half a character).
        if (cut > 0 && length < TitleLineBytes) {
            return {{}, Problem::CutAtEnd, encoding};
        }
        length -= cut;
    }
    bytes.resize(length);
    const std::string cr = *textInCharset(ByteText("\r"), encoding.charset);
    if (std::string_view(bytes).ends_with(cr) &&
        rule.find(bytes, cr, bytes.size() - cr.size()) != std::string_view::npos) {
        bytes.resize(bytes.size() - cr.size());
    }
    if (!told) {
        // A title written in the other of GBK and Big5 over a book in one
        // (as a site that names its downloads may put it), whose bytes fit
        // both: read in the book's encoding it is a name of wrong characters.
        if (const auto other = clearlyInOtherChinese(bytes, encoding.charset)) {
            return {{}, Problem::firstLineIn({*other, false}, encoding), encoding};
        }
        // Characters of a code page's private areas show as boxes and are
        // in no title: the line is in another code page, a Big5 title over
        // a GBK book read as GBK, say.
        const bool legacy = encoding.charset == Charset::Gbk ||
                            encoding.charset == Charset::Gb18030 ||
                            encoding.charset == Charset::Big5;
        if (legacy && holdsPrivateCharacter(encoding.charset, bytes)) {
            const Charset other = encoding.charset == Charset::Big5 ? Charset::Gbk : Charset::Big5;
            if (decodeText(other, bytes) && !holdsPrivateCharacter(other, bytes)) {
                return {{}, Problem::firstLineIn({other, false}, encoding), encoding};
            }
            return {{}, Problem::NoTitle, encoding};
        }
    }
    if (encoding.charset == Charset::Gbk || encoding.charset == Charset::Gb18030) {
        return {ByteText::fromBuffer(std::move(bytes)), std::nullopt, encoding};
    }
    auto line = textFromCharset(encoding.charset, bytes);
    if (!line) {
        return {{}, Problem::MixedEncoding, encoding};
    }
    return {std::move(*line), std::nullopt, encoding};
}

BookTitle titleOf(const platform::OsFile& book, Encoding* encoding = nullptr,
                  std::optional<Encoding> told = {}) {
    const TitleLine firstLine = firstLineStart(book, told);
    if (encoding) {
        *encoding = firstLine.encoding;
    }
    if (firstLine.problem) {
        return {{}, firstLine.problem};
    }
    const TitleStyle style = detectTitleStyle(firstLine.line);
    // A book whose first line is already its text has no title line; marks
    // around a title say it is one, whatever the words inside.
    if (style == TitleStyle::PlainLine && readsAsSentence(firstLine.line)) {
        return {{}, Problem::FirstLineIsText};
    }
    const ByteText title = mendFileName(extractTitle(firstLine.line, style));
    if (title.empty()) {
        return {{}, Problem::NoTitle};
    }
    if (title.size() + BookExtension.size() > NameBytes) {
        return {{}, Problem::BadName};
    }
    return {title, std::nullopt};
}

// Where a book is after its rename, as the batch reports it.
BookOutcome renamed(const ByteText& path, std::optional<Problem> problem, Encoding encoding = {}) {
    BookOutcome outcome;
    outcome.problem = problem;
    outcome.changed = !problem;
    outcome.encoding = encoding;
    outcome.path = path;
    return outcome;
}

// A book ready to be renamed: its new path, and the book held open (with
// its writer's lock) until the rename, so that no other run changes it
// between the reading of its title and the rename.
struct TitleFound {
    ByteText newPath;
    platform::OsFile book;
};

// Reads the book's title: its new path, or where it stays and why.
std::variant<TitleFound, BookOutcome> titleFound(const ByteText& path, std::optional<Encoding> told,
                                                 Encoding& encoding) {
    FileError unresolved = FileError::None;
    const auto target = platform::linkTarget(path, unresolved);
    if (!target) {
        return renamed(path, readProblem(unresolved));
    }
    auto opened = openForWriting(*target, platform::Access::ReadOnly);
    if (!opened.file) {
        return renamed(path, readProblem(opened.error));
    }
    const BookTitle title = titleOf(*opened.file, &encoding, told);
    if (title.problem) {
        return renamed(path, title.problem, encoding);
    }
    // The folder keeps its separator, so a bare file name stays bare.
    const std::size_t separator = findLastSeparator(path);
    const ByteText folder = separator == NotFound ? ByteText() : leftText(path, separator + 1);
    return TitleFound{concatTexts(folder, title.name, BookExtension), std::move(*opened.file)};
}

}  // namespace

ByteText readTitleLine(const ByteText& path) {
    const auto opened =
        platform::openFile(path, platform::Access::ReadOnly, platform::Creation::MustExist);
    return opened.file ? firstLineStart(*opened.file).line : ByteText();
}

BookTitle readBookTitle(const ByteText& path, std::optional<Encoding> told) {
    const auto opened =
        platform::openFile(path, platform::Access::ReadOnly, platform::Creation::MustExist);
    if (!opened.file) {
        return {{}, readProblem(opened.error)};
    }
    return titleOf(*opened.file, nullptr, told);
}

std::vector<BookOutcome> renameBooks(const std::vector<ByteText>& paths,
                                     const BookReported& onReported, const BatchControl& control) {
    std::vector<std::optional<BookOutcome>> outcomes(paths.size());
    // A book listed again (by another path, or a link to it) is renamed
    // once; its later listings say where it went.
    const std::vector<std::optional<std::size_t>> earlier = earlierListings(paths);
    std::vector<ByteText> newPaths(paths.size());
    std::vector<Encoding> encodings(paths.size());
    // The renames go into place as changed books do: in groups, with one
    // sync of each folder for them all.
    CommitGroup group([&](std::size_t i, FileError result) {
        if (result == FileError::None) {
            outcomes[i] = renamed(newPaths[i], std::nullopt, encodings[i]);
        } else if (result == FileError::NotDurable) {
            // Renamed, but the new name may not outlive a power cut.
            outcomes[i] = renamed(newPaths[i], renameProblem(result), encodings[i]);
        } else {
            outcomes[i] = renamed(paths[i], renameProblem(result), encodings[i]);
        }
    });
    std::size_t reported = 0;
    // Reports, in order, each book up to `end` whose outcome is known.
    const auto reportKnown = [&](std::size_t end) {
        for (; reported < end; ++reported) {
            if (earlier[reported] && outcomes[*earlier[reported]]) {
                outcomes[reported] = *outcomes[*earlier[reported]];
                outcomes[reported]->repeated = true;
            }
            if (!outcomes[reported]) {
                break;
            }
            if (onReported) {
                onReported(paths[reported], *outcomes[reported]);
            }
        }
    };
    std::size_t handled = 0;
    for (; handled < paths.size() && !control.stopped(); ++handled) {
        const std::size_t i = handled;
        if (!earlier[i]) {
            auto found = titleFound(paths[i], control.encodingOf(i), encodings[i]);
            if (auto* ready = std::get_if<TitleFound>(&found)) {
                newPaths[i] = ready->newPath;
                group.addRename(i, paths[i], std::move(ready->newPath), std::move(ready->book));
            } else {
                outcomes[i] = std::get<BookOutcome>(std::move(found));
            }
        }
        reportKnown(i + 1);
    }
    group.commit();
    reportKnown(handled);
    std::vector<BookOutcome> results;
    results.reserve(handled);
    for (std::size_t i = 0; i < handled; ++i) {
        results.push_back(*outcomes[i]);
    }
    return results;
}

}  // namespace juanzhi
