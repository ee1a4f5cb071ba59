#include "books/merge.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "books/book_change.h"
#include "books/book_encoding.h"
#include "books/book_pass.h"
#include "books/file_name.h"
#include "files/commit_group.h"
#include "files/pending_file.h"
#include "files/write_behind.h"
#include "files/writer_lock.h"
#include "platform/path.h"
#include "platform/platform.h"
#include "text/text_rule.h"

namespace juanzhi {

using platform::FileError;

namespace {

constexpr std::string_view LineBreak = "\r\n";

// Hands the book's text to `output` part by part, put into the output's
// charset `to`, or, without an output, only checks it. Its byte-order mark
// and end-of-text marks stay behind: the output has its own mark at its
// start, and the books' texts run on in it.
class MergeSink : public BookSink {
  public:
    MergeSink(Charset to, WriteBehind* output) : to_(to), output_(output) {}

    std::optional<Problem> encoding(Encoding found) override {
        from_ = found.charset;
        sameBytes_ = sameBytesIn(from_, to_);
        return std::nullopt;
    }
    void mark(std::string_view) override {}
    void text(std::string_view bytes, bool) override {
        std::optional<std::string> converted;
        if (!sameBytes_ && !bytes.empty()) {
            converted = convertText(from_, to_, bytes);
            if (!converted) {
                problem_ = conversionProblem(from_, bytes);
                return;
            }
        }
        if (output_) {
            written_ = output_->append(converted ? std::string_view(*converted) : bytes);
        }
    }
    void endMarks(std::string_view) override {}
    bool stopped() const override { return problem_ || written_ != FileError::None; }

    std::optional<Problem> problem() const { return problem_; }
    FileError written() const { return written_; }

  private:
    Charset to_;
    WriteBehind* output_;
    Charset from_ = Charset::Gbk;
    bool sameBytes_ = true;
    std::optional<Problem> problem_;
    FileError written_ = FileError::None;
};

std::optional<Problem> copyText(const platform::OsFile& book, std::optional<Encoding> told,
                                Charset to, WriteBehind* output, BlockBuffer& blockBuffer,
                                FileError& writeError) {
    MergeSink sink(to, output);
    const BookReading reading = readBook(book, blockBuffer, sink, told);
    writeError = sink.written();
    if (reading.problem) {
        return reading.problem;
    }
    // The next book, or the line break after this one, would join its
    // broken bytes.
    if (reading.endsInCutCharacter) {
        return Problem::CutAtEnd;
    }
    if (sink.problem()) {
        return sink.problem();
    }
    return writeError != FileError::None ? std::optional(writeProblem(writeError)) : std::nullopt;
}

// The encoding of the first book, which the output takes; GBK when it
// cannot be found (the book then fails on its own).
Encoding firstBookEncoding(const std::vector<ByteText>& paths, BlockBuffer& blockBuffer,
                           std::optional<Encoding> told) {
    if (paths.empty()) {
        return {};
    }
    const auto book = platform::openFile(paths.front(), platform::Access::ReadOnly,
                                         platform::Creation::MustExist);
    if (!book.file) {
        return {};
    }
    return findBookEncoding(*book.file, blockBuffer, told).encoding;
}

}  // namespace

ByteText mergedBookPath(const ByteText& folder, const ByteText& name) {
    // A name typed with its ".txt" (in any letter case) gets no second one.
    const ByteText mended = mendFileName(withoutTxtExtension(name));
    if (mended.empty()) {
        return {};
    }
    const ByteText fileName = concatTexts(mended, ByteText(".txt"));
    // Without a folder the book goes to the working folder, never to the root.
    return folder.empty() ? fileName : joinPath(folder, fileName);
}

MergeResult mergeBooks(const std::vector<ByteText>& paths, const ByteText& output,
                       const BookReported& onReported, std::optional<Encoding> encoding,
                       const BatchControl& control) {
    MergeResult result;
    BlockBuffer blockBuffer;  // one for all the books
    result.encoding =
        encoding ? *encoding : firstBookEncoding(paths, blockBuffer, control.encodingOf(0));
    if (output.empty()) {
        result.failures.push_back({output, Problem::BadName});
        return result;
    }
    // An older output the user may not write stays as it is, as it would if
    // it were emptied and written in place; one that may be written gives
    // the new one its permissions. It is locked like any book being changed:
    // it may be one.
    auto older = openForWriting(output, platform::Access::WriteOnly);
    if (!older.file && older.error != FileError::NotFound) {
        result.failures.push_back({output, writeProblem(older.error)});
        return result;
    }
    FileError why = FileError::None;
    PendingFile::clearAbandonedBeside(output);
    auto merged = PendingFile::create(output, why);
    if (!merged) {
        result.failures.push_back({output, writeProblem(why)});
        return result;
    }

    // The merged book is written on a thread of its own while the next
    // books are read and checked.
    WriteBehind writing(*merged);
    const std::string lineBreak = *textInCharset(ByteText(LineBreak), result.encoding.charset);
    why = writing.append(byteOrderMark(result.encoding));
    if (why != FileError::None) {
        result.failures.push_back({output, writeProblem(why)});
        return result;
    }
    // Once a book has failed nothing is written any more; the rest are
    // only checked, so that every book that stands in the way is reported.
    bool copying = true;
    // A book listed twice is most likely meant once, as every other job
    // takes it: it goes in at its first place.
    const std::vector<std::optional<std::size_t>> earlier = earlierListings(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // A merged book is one file: stopped part way, it is not written,
        // and an older file of its name stays as it was.
        if (control.stopped()) {
            result.stopped = true;
            return result;
        }
        const ByteText& path = paths[i];
        if (earlier[i]) {
            ++result.repeated;
            if (onReported) {
                BookOutcome repeated;
                repeated.repeated = true;
                onReported(path, repeated);
            }
            continue;
        }
        std::optional<Problem> problem;
        const auto book =
            platform::openFile(path, platform::Access::ReadOnly, platform::Creation::MustExist);
        if (!book.file) {
            problem = readProblem(book.error);
        } else {
            why = FileError::None;
            try {
                problem = copyText(*book.file, control.encodingOf(i), result.encoding.charset,
                                   copying ? &writing : nullptr, blockBuffer, why);
            } catch (const std::bad_alloc&) {
                problem = Problem::OutOfMemory;
            }
            // Said with the encoding that could not hold it, and whose it is.
            if (problem == Problem::NotConvertible) {
                problem = Problem::notConvertibleInto(
                    result.encoding, encoding ? Problem::Into::Asked : Problem::Into::FirstBooks);
            }
            if (why != FileError::None) {
                result.failures.push_back({output, writeProblem(why)});
                return result;
            }
        }
        if (problem && copying) {
            // Nothing more goes to the file. A write refused before, not
            // yet seen, ends the merge here, as it would have at once.
            copying = false;
            if (why = writing.drop(); why != FileError::None) {
                result.failures.push_back({output, writeProblem(why)});
                return result;
            }
        }
        if (problem) {
            result.failures.push_back({path, *problem});
        } else if (copying) {
            why = writing.append(lineBreak);
            if (why != FileError::None) {
                result.failures.push_back({output, writeProblem(why)});
                return result;
            }
        }
        if (onReported) {
            BookOutcome read;
            read.problem = problem;
            onReported(path, read);
        }
    }
    if (!copying) {
        return result;  // the older output, if any, stays as it was
    }
    if (why = writing.finish(); why != FileError::None) {
        result.failures.push_back({output, writeProblem(why)});
        return result;
    }
    // A merged book that replaces an older file (which may be one of the
    // books) holds that file's lock and is on the disk before it takes its
    // place; a new one can always be made again and is not waited for.
    CommitGroup placing([&why](std::size_t, FileError committed) { why = committed; });
    if (older.file) {
        placing.add(0, std::move(*merged), std::move(*older.file));
    } else {
        placing.addNew(0, std::move(*merged));
    }
    placing.commit();
    if (why != FileError::None) {
        result.failures.push_back({output, writeProblem(why)});
        return result;
    }
    result.written = true;
    return result;
}

}  // namespace juanzhi
