#include "files/commit_group.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "platform/path.h"

namespace juanzhi {

using platform::FileError;

CommitGroup::CommitGroup(Committed committed) : committed_(std::move(committed)) {
    members_.reserve(Capacity);
}

CommitGroup::~CommitGroup() {
    if (releasing_.joinable()) {
        releasing_.join();
    }
}

void CommitGroup::releaseLater(std::vector<platform::OsFile> replaced) {
    if (releasing_.joinable()) {
        releasing_.join();
    }
    try {
        releasing_ = std::thread([files = std::move(replaced)]() mutable { files.clear(); });
    } catch (const std::exception&) {
        // No thread to be had (or no memory for one): the files are closed
        // here, when `replaced` goes.
    }
}

void CommitGroup::add(std::size_t tag, PendingFile file, platform::OsFile original) {
    // Completed at once, so that a file waiting for its group holds no
    // gathered bytes in memory.
    const FileError completed = file.complete(&original);
    // Its writing to the disk starts now, while the next books are read
    // and written, so that the group's flushes find little left to wait for.
    if (completed == FileError::None) {
        file.file().startWriting();
    }
    added({tag, Kind::Replace, std::move(file), std::move(original), {}, {}, completed});
}

void CommitGroup::addNew(std::size_t tag, PendingFile file) {
    const FileError completed = file.complete();
    added({tag, Kind::New, std::move(file), {}, {}, {}, completed});
}

void CommitGroup::addRename(std::size_t tag, ByteText from, ByteText to, platform::OsFile held) {
    added({tag, Kind::Rename, std::nullopt, std::move(held), std::move(from), std::move(to),
           FileError::None});
}

void CommitGroup::added(Member member) {
    members_.push_back(std::move(member));
    if (members_.size() >= Capacity) {
        commit();
    }
}

FileError CommitGroup::putInPlace(Member& member) {
    if (member.kind != Kind::Rename) {
        return member.file->moveIntoPlace();
    }
    FileError renamed = platform::renameNoReplace(member.from, member.to);
    // Some network shares refuse to rename an open file (EBUSY): there it
    // is let go and renamed again.
    if (renamed == FileError::Other) {
        member.held = platform::OsFile();
        renamed = platform::renameNoReplace(member.from, member.to);
    }
    return renamed;
}

void CommitGroup::commit() {
    std::vector<Member> members = std::exchange(members_, {});
    members_.reserve(Capacity);
    std::vector<FileError> results(members.size(), FileError::None);

    // What replaces a file is on the disk before it takes that file's place.
    std::vector<const platform::OsFile*> complete;
    for (std::size_t i = 0; i < members.size(); ++i) {
        results[i] = members[i].completed;
        if (results[i] == FileError::None && members[i].kind == Kind::Replace) {
            complete.push_back(&members[i].file->file());
        }
    }
    if (const FileError flushed = platform::flushTogether(complete); flushed != FileError::None) {
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (results[i] == FileError::None && members[i].kind == Kind::Replace) {
                results[i] = flushed;
            }
        }
    }
    // The folder each member's name went into, where it is waited for.
    std::vector<std::optional<std::string>> folderOf(members.size());
    std::set<std::string> folders;
    // The replaced books, held (and locked) until each is out of its
    // place; a writer waiting for one then finds the new file there.
    std::vector<platform::OsFile> replaced;
    replaced.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (results[i] == FileError::None) {
            const ByteText target =
                members[i].kind == Kind::Rename ? members[i].to : members[i].file->target();
            results[i] = putInPlace(members[i]);
            if (results[i] == FileError::None && members[i].kind != Kind::New) {
                folderOf[i] = std::string(containingFolder(target).bytes());
                folders.insert(*folderOf[i]);
            }
        }
        replaced.push_back(std::move(members[i].held));
    }
    // A file is reported in place only once its new name is on the disk;
    // one whose folder cannot be synced is in place, but not for sure.
    std::map<std::string, FileError> synced;
    for (const std::string& folder : folders) {
        synced.emplace(folder, platform::syncFolder(ByteText(folder)));
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (results[i] == FileError::None && folderOf[i]) {
            if (const FileError sync = synced.at(*folderOf[i]); sync != FileError::None) {
                results[i] = FileError(FileError::Kind::NotDurable, sync.systemCode());
            }
        }
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        committed_(members[i].tag, results[i]);
    }
    releaseLater(std::move(replaced));
}

}  // namespace juanzhi
