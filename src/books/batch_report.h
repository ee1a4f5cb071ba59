#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "books/failure.h"
#include "encoding/encoding.h"
#include "text/byte_text.h"

namespace juanzhi {

// What became of one book of a batch.
struct BookOutcome {
    std::optional<Problem> problem;  // why it was not done
    bool changed = false;            // its content changed
    std::int64_t occurrences = 0;    // of the text replaced
    Encoding encoding;               // as found in the book, when it was read
    bool repeated = false;           // listed before in the batch: handled there
    ByteText path;                   // rename: where the book is now
};

// Asked before each book of a batch: once a stop is requested (from any
// thread), the batch ends at the next book boundary. Books already done
// stay done, and those waiting for the disk are still put in place; the
// rest are neither touched nor reported.
class BatchStop {
  public:
    void request() noexcept { requested_.store(true, std::memory_order_relaxed); }
    bool requested() const noexcept { return requested_.load(std::memory_order_relaxed); }
    // For the next batch of whoever owns it.
    void reset() noexcept { requested_.store(false, std::memory_order_relaxed); }

  private:
    std::atomic<bool> requested_{false};
};

// What whoever starts a batch may tell it besides its books and texts: the
// encodings the user named for some books, and a stop to ask for.
struct BatchControl {
    const BatchStop* stop = nullptr;
    // In the books' order: the encoding the user named for each book; a
    // book without one (or past the list's end) has its encoding found.
    std::vector<std::optional<Encoding>> encodings;

    std::optional<Encoding> encodingOf(std::size_t book) const {
        return book < encodings.size() ? encodings[book] : std::nullopt;
    }
    bool stopped() const { return stop != nullptr && stop->requested(); }
};

// Told of each book of a batch, in the order the books were given, as soon
// as it is done or has failed.
using BookReported = std::function<void(const ByteText& book, const BookOutcome& outcome)>;

// Gathers what becomes of each book of a batch, whose outcomes may be
// known out of order (a failure at once, a change once its group is on the
// disk), and passes them on in the books' order.
class BookOutcomes {
  public:
    BookOutcomes(const std::vector<ByteText>& books, BookReported reported)
        : books_(books), reported_(std::move(reported)) {}

    void known(std::size_t index, const BookOutcome& outcome) {
        if (outcome.problem) {
            failures_.emplace(index, Failure{books_[index], *outcome.problem});
        }
        waiting_.emplace(index, outcome);
        for (auto next = waiting_.begin(); next != waiting_.end() && next->first == next_;
             next = waiting_.erase(next), ++next_) {
            if (reported_) {
                reported_(books_[next_], next->second);
            }
        }
    }

    void known(std::size_t index, std::optional<Problem> problem, bool changed) {
        BookOutcome outcome;
        outcome.problem = problem;
        outcome.changed = changed;
        known(index, outcome);
    }

    // The failures in the books' order.
    std::vector<Failure> failures() const {
        std::vector<Failure> ordered;
        ordered.reserve(failures_.size());
        for (const auto& [index, failure] : failures_) {
            ordered.push_back(failure);
        }
        return ordered;
    }

  private:
    const std::vector<ByteText>& books_;
    BookReported reported_;
    std::map<std::size_t, BookOutcome> waiting_;
    std::size_t next_ = 0;
    std::map<std::size_t, Failure> failures_;
};

}  // namespace juanzhi
