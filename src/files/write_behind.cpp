#include "files/write_behind.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "text/block_size.h"

namespace juanzhi {

using platform::FileError;

namespace {

// As large as a block, which the pending file writes without a copy.
constexpr std::size_t ChunkBytes = BlockBytes;
// Enough for neither side to wait on the other while both keep pace.
constexpr std::size_t MostWaiting = 2;

}  // namespace

WriteBehind::WriteBehind(PendingFile& file) : file_(file) {
    try {
        // Every chunk there can be at once: the thread then takes no memory.
        spare_.reserve(MostWaiting + 2);
        writer_ = std::thread([this] { writeChunks(); });
    } catch (const std::system_error&) {
        // No thread to be had: appends write at once.
    } catch (const std::bad_alloc&) {
    }
}

WriteBehind::~WriteBehind() {
    stop();
}

void WriteBehind::stop() {
    if (!writer_.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

FileError WriteBehind::append(std::string_view bytes) {
    if (!writer_.joinable()) {
        return file_.append(bytes);
    }
    while (!bytes.empty()) {
        if (filling_.capacity() < ChunkBytes) {
            filling_.reserve(ChunkBytes);
        }
        const std::size_t taken = std::min(ChunkBytes - filling_.size(), bytes.size());
        filling_.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (filling_.size() == ChunkBytes) {
            handOver();
        }
    }
    const std::lock_guard lock(mutex_);
    return failed_;
}

void WriteBehind::handOver() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < MostWaiting; });
    waiting_.push_back(std::move(filling_));
    // A chunk's memory serves again: fresh memory would cost a fault a page.
    filling_ = std::string();
    if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    changed_.notify_all();
}

void WriteBehind::waitForChunks() {
    if (writer_.joinable()) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return waiting_.empty() && !writing_; });
        }
        stop();
    }
}

FileError WriteBehind::finish() {
    waitForChunks();
    // The last chunk, less than whole, is gathered by the file: here, on
    // the caller's thread, where running out of memory is caught.
    const FileError written = file_.append(filling_);
    filling_.clear();
    return failed_ != FileError::None ? failed_ : written;
}

FileError WriteBehind::drop() {
    waitForChunks();
    filling_.clear();
    return failed_ != FileError::None ? failed_ : file_.append({});
}

void WriteBehind::writeChunks() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
        if (ending_) {
            return;
        }
        std::string chunk = std::move(waiting_.front());
        waiting_.pop_front();
        writing_ = true;
        lock.unlock();
        changed_.notify_all();
        // A whole chunk is written as it is, taking no memory. After a
        // failure the file keeps it and writes nothing more.
        const FileError written = file_.append(chunk);
        chunk.clear();
        lock.lock();
        writing_ = false;
        if (failed_ == FileError::None) {
            failed_ = written;
        }
        spare_.push_back(std::move(chunk));
        changed_.notify_all();
    }
}

}  // namespace juanzhi
