#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "files/pending_file.h"
#include "platform/platform.h"

namespace juanzhi {

// New files that take their targets' places together, so that a batch
// waits for the disk once per group rather than once per book. The order
// is what keeps books whole: every new file is complete and on the disk
// before any takes its target's place; then each is moved into place; then
// each folder is synced once, so a target reported replaced stays replaced
// after a power cut. A crash at any moment leaves each target old or new.
class CommitGroup {
  public:
    // Files at most in a group: each holds two handles open until it commits.
    static constexpr std::size_t Capacity = 64;

    // Told of each file, in the order added, once it is in place or has
    // failed (FileError::None when it is in place).
    using Committed = std::function<void(std::size_t tag, platform::FileError result)>;

    explicit CommitGroup(Committed committed);
    // Files never committed are dropped; their targets stay as they were.
    // Returns once the replaced files of the last commit are closed.
    ~CommitGroup();
    CommitGroup(const CommitGroup&) = delete;
    CommitGroup& operator=(const CommitGroup&) = delete;

    // Adds a written file and the open target it replaces, whose handle
    // (and with it the writer's lock) is held until the move. A full group
    // is committed at once.
    void add(std::size_t tag, PendingFile file, platform::OsFile original);

    // Commits every file added so far.
    void commit();

  private:
    struct Member {
        std::size_t tag;
        PendingFile file;
        platform::OsFile original;
        platform::FileError completed;
    };

    // Closes the replaced files of a commit while the next group is
    // written: closing the last handle of a replaced file frees its old
    // content, which may wait on the file system's journal.
    void releaseLater(std::vector<platform::OsFile> replaced);

    Committed committed_;
    std::vector<Member> members_;
    std::thread releasing_;
};

}  // namespace juanzhi
