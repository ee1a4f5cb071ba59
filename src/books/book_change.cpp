#include "books/book_change.h"

#include <map>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "files/commit_group.h"
#include "files/writer_lock.h"
#include "platform/path.h"

namespace juanzhi {

using platform::FileError;

namespace {

BookChange changeOne(const ChangeBook& change, const ByteText& path, const platform::OsFile& book,
                     std::optional<Encoding> told) {
    try {
        return change(path, book, told);
    } catch (const std::bad_alloc&) {
        return BookChange::failed(Problem::OutOfMemory);
    }
}

// Whether two paths of one file name one entry of one folder ("a.txt" and
// "./A.txt"), rather than two names of it (hard links). Letter case is set
// aside, as Windows does.
bool sameEntry(const ByteText& a, const ByteText& b) {
    const auto folded = [](std::string_view name) {
        std::string lower(name);
        for (char& c : lower) {
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return lower;
    };
    return folded(fileNameOf(a).bytes()) == folded(fileNameOf(b).bytes()) &&
           platform::fileIdentity(containingFolder(a)) ==
               platform::fileIdentity(containingFolder(b));
}

}  // namespace

std::vector<std::optional<std::size_t>> earlierListings(const std::vector<ByteText>& paths) {
    // Read before anything is changed: a book replaced by its change is a
    // new file, and a renamed one is gone from its old path.
    std::vector<std::optional<std::size_t>> earlier(paths.size());
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> first;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (const auto book = platform::fileIdentity(paths[i])) {
            const auto [met, added] = first.emplace(std::pair{book->device, book->node}, i);
            if (!added) {
                earlier[i] = met->second;
            }
        }
    }
    return earlier;
}

void changeBooks(const std::vector<ByteText>& paths, platform::Access access,
                 Problem (*refusal)(FileError), BookOutcomes& outcomes, const ChangeBook& change,
                 const BatchControl& control) {
    // What each book waiting in the group will be reported with.
    std::map<std::size_t, BookOutcome> waiting;
    CommitGroup group([&outcomes, &waiting](std::size_t index, FileError committed) {
        BookOutcome outcome = waiting[index];
        waiting.erase(index);
        outcome.changed = committed == FileError::None;
        if (!outcome.changed) {
            outcome.problem = writeProblem(committed);
        }
        outcomes.known(index, outcome);
    });
    LeftoverClearing leftovers;
    // A book listed again is handled once, not edited twice.
    const std::vector<std::optional<std::size_t>> earlier = earlierListings(paths);
    for (std::size_t i = 0; i < paths.size() && !control.stopped(); ++i) {
        if (earlier[i]) {
            BookOutcome repeated;
            repeated.repeated = true;
            // Another name of the file itself (a hard link), not a link to
            // it nor the same name again: a book changed under its first
            // name is a new file there, and this name keeps the old text.
            FileError why = FileError::None;
            const auto target = platform::linkTarget(paths[i], why);
            const auto first = platform::linkTarget(paths[*earlier[i]], why);
            if (target && first && !sameEntry(*target, *first)) {
                repeated.problem = Problem::OtherNameKeepsOld;
            }
            outcomes.known(i, repeated);
            continue;
        }
        FileError why = FileError::None;
        const auto path = platform::linkTarget(paths[i], why);
        if (!path) {
            outcomes.known(i, refusal(why), false);
            continue;
        }
        leftovers.beside(*path);
        // A book another run holds is waited for only once this run holds
        // no lock of its own: two runs over the same books in opposite
        // orders would otherwise each wait on a book the other holds.
        auto opened = openForWriting(*path, access, std::chrono::milliseconds(0));
        if (opened.error == FileError::Busy) {
            group.commit();
            opened = openForWriting(*path, access);
        }
        if (!opened.file) {
            outcomes.known(i, refusal(opened.error), false);
            continue;
        }
        BookChange changed = changeOne(change, *path, *opened.file, control.encodingOf(i));
        BookOutcome outcome;
        outcome.problem = changed.problem;
        outcome.occurrences = changed.occurrences;
        outcome.encoding = changed.encoding;
        if (changed.file) {
            waiting[i] = outcome;
            group.add(i, std::move(*changed.file), std::move(*opened.file));
        } else {
            outcomes.known(i, outcome);
        }
    }
    group.commit();
}

}  // namespace juanzhi
