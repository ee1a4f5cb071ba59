#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "files/pending_file.h"
#include "platform/platform.h"
#include "text/byte_text.h"

namespace juanzhi {

// The one way a job puts files in place: books replaced by their new
// content, books renamed, and new files (a merged book, a split's pieces).
// Files are put in place in groups, so that a batch waits for the disk once
// per group rather than once per book. The order is what keeps books whole:
// every new file that replaces a file is complete and on the disk before any
// takes its target's place; then each is moved into place (or renamed) in
// the order added; then each folder is synced once, so a file reported in
// place stays in place after a power cut. A crash at any moment leaves each
// target old or new. Only here is a file found in place but not for sure
// (FileError::NotDurable, when its folder cannot be synced).
class CommitGroup {
  public:
    // Members at most in a group: each holds up to two handles open until
    // it commits.
    static constexpr std::size_t Capacity = 64;

    // Told of each member, in the order added, once it is in place or has
    // failed (FileError::None when it is in place).
    using Committed = std::function<void(std::size_t tag, platform::FileError result)>;

    explicit CommitGroup(Committed committed);
    // Members never committed are dropped; their targets stay as they were.
    // Returns once the replaced files of the last commit are closed.
    ~CommitGroup();
    CommitGroup(const CommitGroup&) = delete;
    CommitGroup& operator=(const CommitGroup&) = delete;

    // Adds a written file and the open target it replaces, whose handle
    // (and with it the writer's lock) is held until the move.
    void add(std::size_t tag, PendingFile file, platform::OsFile original);
    // Adds a written file whose target did not exist when it was begun. It
    // can be made again from the books, so neither it nor its folder is
    // waited for on the disk: that wait alone would double a merge's time.
    void addNew(std::size_t tag, PendingFile file);
    // Adds the rename of the file at `from` to `to`, which never replaces a
    // file there. `held` (the file open, with its lock) is kept until the
    // rename; where a file system refuses to rename an open file, it is
    // let go and the rename tried again.
    void addRename(std::size_t tag, ByteText from, ByteText to, platform::OsFile held);

    // Commits every member added so far. A full group is committed as soon
    // as its last member is added.
    void commit();

  private:
    enum class Kind { Replace, New, Rename };
    struct Member {
        std::size_t tag;
        Kind kind;
        std::optional<PendingFile> file;  // for Replace and New
        platform::OsFile held;            // the replaced file, or the renamed one
        ByteText from;                    // for Rename
        ByteText to;
        platform::FileError completed;
    };

    void added(Member member);
    platform::FileError putInPlace(Member& member);
    // Closes the replaced files of a commit while the next group is
    // written: closing the last handle of a replaced file frees its old
    // content, which may wait on the file system's journal.
    void releaseLater(std::vector<platform::OsFile> replaced);

    Committed committed_;
    std::vector<Member> members_;
    std::thread releasing_;
};

}  // namespace juanzhi
