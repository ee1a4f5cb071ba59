#include "books/replace.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "books/batch_report.h"
#include "books/book_change.h"
#include "books/book_encoding.h"
#include "books/book_pass.h"
#include "files/pending_file.h"
#include "platform/platform.h"
#include "text/block_size.h"
#include "text/character_rule.h"
#include "text/text_rule.h"

namespace juanzhi {

using platform::FileError;

namespace {

// The new content of a book, written beside it only from its first change
// on. Until then it is the book's own start, which is then copied from the
// book; so a book without an occurrence is never written at all.
class NewBook {
  public:
    NewBook(const ByteText& path, const platform::OsFile& book) : path_(path), book_(book) {}

    // The book's encoding, before any of its bytes.
    void walkBy(TextRule rule) { check_.emplace(rule); }

    // Bytes of the book that stay as they are, in order.
    void keep(std::string_view original) {
        check_->kept(original);
        if (pending_) {
            write(original);
        } else {
            unchanged_ += static_cast<std::int64_t>(original.size());
        }
    }

    // A replacement, in the place of an occurrence of the book's bytes.
    void change(std::string_view occurrence, std::string_view replacement) {
        check_->removed(occurrence);
        check_->added(replacement);
        // A start that failed is not tried again: the bytes since would be
        // missing from the new book.
        if (failed_ != FileError::None || (!pending_ && !start())) {
            return;
        }
        write(replacement);
    }

    bool changed() const { return pending_.has_value(); }
    // Whether a change would split a character or join two.
    bool breaksCharacters() const { return check_ && check_->broken(); }
    FileError failure() const { return failed_; }

    // The new content, to be put in the book's place.
    std::optional<PendingFile> release() { return std::move(pending_); }

  private:
    bool start() {
        // A book the user may not write stays as it is, although its folder
        // would let a new file take its place.
        const FileError refused =
            platform::openFile(path_, platform::Access::ReadWrite, platform::Creation::MustExist)
                .error;
        if (refused != FileError::None) {
            failed_ = refused;
            return false;
        }
        FileError why = FileError::None;
        auto created = PendingFile::create(path_, why);
        if (!created) {
            failed_ = why;
            return false;
        }
        pending_.emplace(std::move(*created));
        return copyUnchangedStart();
    }

    bool copyUnchangedStart() {
        std::string block(static_cast<std::size_t>(std::min<std::int64_t>(
                              unchanged_, static_cast<std::int64_t>(BlockBytes))),
                          '\0');
        for (std::int64_t offset = 0; offset < unchanged_;) {
            const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(
                unchanged_ - offset, static_cast<std::int64_t>(block.size())));
            const auto got = book_.readAt(offset, block.data(), wanted);
            if (!got || *got == 0) {
                failed_ = FileError::Other;  // it became shorter or unreadable meanwhile
                return false;
            }
            write(std::string_view(block.data(), *got));
            offset += static_cast<std::int64_t>(*got);
        }
        return failed_ == FileError::None;
    }

    void write(std::string_view bytes) {
        if (failed_ == FileError::None) {
            failed_ = pending_->append(bytes);
        }
    }

    const ByteText& path_;
    const platform::OsFile& book_;
    std::int64_t unchanged_ = 0;  // bytes of the book's start kept before any change
    std::optional<PendingFile> pending_;
    std::optional<EditCheck> check_;
    FileError failed_ = FileError::None;
};

// Replaces every occurrence in a text handed over part by part, exactly as
// in the whole text at once. Each part is searched for whole occurrences;
// the bytes from the first character start at which an occurrence might
// still begin go in front of the next part. Character starts are walked as
// the whole-text rule walks them: on from the end of each replacement.
class Replacer {
  public:
    // `carried` holds the bytes between parts; one string may serve book
    // after book.
    Replacer(TextRule rule, std::string_view search, std::string_view replacement, NewBook& out,
             std::string& carried)
        : rule_(rule), search_(search), replacement_(replacement), out_(out), carried_(carried) {
        carried_.clear();
    }

    void feed(std::string_view part, bool last) {
        carried_.append(part);
        const std::string_view bytes = carried_;
        std::size_t from = 0;
        if (!search_.empty()) {
            for (std::size_t hit = rule_.find(bytes, search_); hit != std::string_view::npos;
                 hit = rule_.find(bytes, search_, from)) {
                out_.keep(bytes.substr(from, hit - from));
                out_.change(bytes.substr(hit, search_.size()), replacement_);
                ++occurrences_;
                from = hit + search_.size();
            }
        }
        const std::size_t cut = last ? bytes.size() : carryFrom(bytes, from);
        out_.keep(bytes.substr(from, cut - from));
        carried_.erase(0, cut);
    }

    std::int64_t occurrences() const { return occurrences_; }

  private:
    // The first character start at or after `from` at which an occurrence
    // would reach past `bytes`; a character still wanting bytes at the end
    // starts nothing there yet.
    std::size_t carryFrom(std::string_view bytes, std::size_t from) const {
        if (search_.empty()) {
            return bytes.size();
        }
        const std::size_t reach = search_.size() - 1;
        const std::size_t target = std::max(from, bytes.size() > reach ? bytes.size() - reach : 0);
        const std::size_t cut = rule_.characterStartFrom(bytes, from, target);
        if (cut >= bytes.size()) {
            return bytes.size() - rule_.unfinishedTail(bytes.substr(from));
        }
        return cut;
    }

    TextRule rule_;
    std::string_view search_;
    std::string_view replacement_;
    NewBook& out_;
    std::string& carried_;
    std::int64_t occurrences_ = 0;
};

// Buffers that serve book after book of a batch.
struct Buffers {
    BlockBuffer blocks;
    std::string carried;
};

// The book with every occurrence replaced, written beside it only when
// something changed. The texts are put into the book's own encoding; the
// book's bytes are never converted.
class ReplaceSink : public BookSink {
  public:
    ReplaceSink(const ByteText& path, const platform::OsFile& book, TypedText& search,
                TypedText& replacement, bool sameTexts, std::string& carried)
        : search_(search),
          replacement_(replacement),
          sameTexts_(sameTexts),
          carried_(carried),
          newBook_(path, book) {}

    std::optional<Problem> encoding(Encoding found) override {
        const TextRule rule(found.charset);
        const auto& searchBytes = search_.in(rule.charset());
        const auto& replacementBytes = replacement_.in(rule.charset());
        if (!search_.savable() || !replacement_.savable()) {
            return Problem::TextNotSavable;
        }
        if (!searchBytes || !replacementBytes) {
            return Problem::TextNotInEncoding;
        }
        // The search text as its own replacement changes nothing: the book
        // is only read through, as for any other search.
        const std::string_view searched = sameTexts_ ? std::string_view() : *searchBytes;
        newBook_.walkBy(rule);
        replacer_.emplace(rule, searched, *replacementBytes, newBook_, carried_);
        return std::nullopt;
    }
    void mark(std::string_view bytes) override { newBook_.keep(bytes); }
    void text(std::string_view bytes, bool textEnds) override { replacer_->feed(bytes, textEnds); }
    void endMarks(std::string_view bytes) override { newBook_.keep(bytes); }
    bool stopped() const override { return newBook_.failure() != FileError::None; }

    NewBook& newBook() { return newBook_; }
    std::int64_t occurrences() const { return replacer_ ? replacer_->occurrences() : 0; }

  private:
    TypedText& search_;
    TypedText& replacement_;
    bool sameTexts_;
    std::string& carried_;
    NewBook newBook_;
    std::optional<Replacer> replacer_;
};

BookChange replaceInBook(const ByteText& path, const platform::OsFile& book, TypedText& search,
                         TypedText& replacement, bool sameTexts, Buffers& buffers,
                         std::optional<Encoding> told) {
    ReplaceSink sink(path, book, search, replacement, sameTexts, buffers.carried);
    const BookReading reading = readBook(book, buffers.blocks, sink, told);
    const std::optional<Problem> broken =
        sink.newBook().breaksCharacters() ? std::optional(Problem::BreaksCharacters) : std::nullopt;
    BookChange change = BookChange::after(reading, broken, sink.newBook().failure());
    if (!change.problem) {
        if (sink.newBook().changed()) {
            change.file.emplace(std::move(*sink.newBook().release()));
        }
        change.occurrences = sink.occurrences();
    }
    return change;
}

}  // namespace

ReplaceResult replaceInBooks(const std::vector<ByteText>& paths, TypedText search,
                             TypedText replacement, const BookReported& onReported,
                             const BatchControl& control) {
    ReplaceResult result;
    BookOutcomes report(paths, [&](const ByteText& book, const BookOutcome& outcome) {
        if (outcome.changed) {
            result.changed.push_back(book);
        }
        if (onReported) {
            onReported(book, outcome);
        }
    });
    Buffers buffers;
    const bool sameTexts = search == replacement;
    // Locked for the whole run, so that no other run changes the book
    // between its reading and its replacement.
    changeBooks(
        paths, platform::Access::ReadOnly, readProblem, report,
        [&](const ByteText& path, const platform::OsFile& book, std::optional<Encoding> told) {
            return replaceInBook(path, book, search, replacement, sameTexts, buffers, told);
        },
        control);
    result.failures = report.failures();
    return result;
}

}  // namespace juanzhi
