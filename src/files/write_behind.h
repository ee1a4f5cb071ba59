#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "files/pending_file.h"

namespace juanzhi {

// Appends to a pending file on a thread of its own, so that the reading and
// checking of what comes next goes on while what came before is written.
// Bytes are gathered into chunks of a block; only a few chunks wait at
// once, so the memory held stays a few blocks however much is written.
// Where no thread can be had, each append writes at once, as the pending
// file's own append does.
//
// No one else touches the pending file until finish() has returned, and the
// pending file outlives this.
class WriteBehind {
  public:
    explicit WriteBehind(PendingFile& file);
    // Stops the thread; what was not yet written is dropped (the file is
    // then of no use, and its owner drops it).
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Adds the bytes after those appended before. A write that fails is
    // reported by a later append, or by finish().
    [[nodiscard]] platform::FileError append(std::string_view bytes);
    // Writes all that was appended and waits for it: the first failure,
    // if any write failed. Appends after it write at once.
    [[nodiscard]] platform::FileError finish();
    // Waits for what was handed to the thread and writes nothing more, for
    // a file that will be dropped: the first failure among those writes.
    [[nodiscard]] platform::FileError drop();

  private:
    void handOver();
    void writeChunks();
    void waitForChunks();
    void stop();

    PendingFile& file_;
    std::string filling_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> waiting_;  // in the order they are written
    std::vector<std::string> spare_;   // written chunks, kept for their memory
    platform::FileError failed_ = platform::FileError::None;
    bool ending_ = false;
    bool writing_ = false;  // the thread holds a chunk
    std::thread writer_;
};

}  // namespace juanzhi
