#include "files/commit_group.h"

#include <map>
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
    members_.push_back({tag, std::move(file), std::move(original), completed});
    if (members_.size() >= Capacity) {
        commit();
    }
}

void CommitGroup::commit() {
    std::vector<Member> members = std::exchange(members_, {});
    members_.reserve(Capacity);
    std::vector<FileError> results(members.size(), FileError::None);

    std::vector<const platform::OsFile*> complete;
    for (std::size_t i = 0; i < members.size(); ++i) {
        results[i] = members[i].completed;
        if (results[i] == FileError::None) {
            complete.push_back(&members[i].file.file());
        }
    }
    if (const FileError flushed = platform::flushTogether(complete); flushed != FileError::None) {
        for (FileError& result : results) {
            if (result == FileError::None) {
                result = flushed;
            }
        }
    }
    std::vector<std::string> folderOf(members.size());
    std::set<std::string> folders;
    // The replaced books, held (and locked) until each is out of its
    // place; a writer waiting for one then finds the new file there.
    std::vector<platform::OsFile> replaced;
    replaced.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (results[i] == FileError::None) {
            const ByteText target = members[i].file.target();
            results[i] = members[i].file.moveIntoPlace();
            if (results[i] == FileError::None) {
                folderOf[i] = std::string(containingFolder(target).bytes());
                folders.insert(folderOf[i]);
            }
        }
        replaced.push_back(std::move(members[i].original));
    }
    // A file is reported in place only once its new name is on the disk;
    // one whose folder cannot be synced is in place, but not for sure.
    std::map<std::string, FileError> synced;
    for (const std::string& folder : folders) {
        synced.emplace(folder, platform::syncFolder(ByteText(folder)));
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (results[i] == FileError::None) {
            if (const FileError sync = synced.at(folderOf[i]); sync != FileError::None) {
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
