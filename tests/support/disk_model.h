#pragma once

// A disk as a power cut may leave it. Watching the OS door while a job runs,
// it keeps each file's writes that were not flushed aside, and each folder
// entry made, renamed or removed that its folder's sync has not yet made
// last. Replayed afterwards, it stops at each flush, rename and folder sync
// in turn and shows what the disk may hold if the power went there: the
// writes and entries not yet made lasting each dropped or kept.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "encoding/code_page.h"
#include "platform/platform_testing.h"
#include "support/temp_folder.h"

namespace juanzhi::test {

class DiskModel {
  public:
    // The files under `folder` by their path relative to it, passing files
    // left out.
    using State = std::map<std::string, std::string>;

    // Which of the changes not yet lasting a cut keeps.
    enum class Keep { None, All, Random };

    // Starts from the files under `folder` as they are, all on the disk.
    explicit DiskModel(const TempFolder& folder) : root_(folder.path().string() + "/") {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            if (entry.is_regular_file()) {
                const std::string relative =
                    std::filesystem::relative(entry.path(), folder.path()).string();
                const std::string path(folder.codePagePath(relative).bytes());
                start_[path] = static_cast<int>(contents_.size());
                contents_.push_back(readAll(entry.path()));
            }
        }
    }

    // Watches the door until destroyed.
    class Watching {
      public:
        explicit Watching(DiskModel& model) {
            watched() = &model;
            platform::testing::setCallWatcher(&DiskModel::seen);
        }
        ~Watching() {
            platform::testing::setCallWatcher(nullptr);
            watched() = nullptr;
        }
        Watching(const Watching&) = delete;
        Watching& operator=(const Watching&) = delete;
    };

    // Replays what was seen, calling `cut` at each flush, rename and folder
    // sync before it is made, and once after the last call, with the number
    // of that point and a way to draw the disk at it.
    using Cut = std::function<void(int point, const std::function<State(Keep)>& disk)>;
    void replay(const Cut& cut, std::uint32_t seed = 1) const {
        Replay replay(*this, seed);
        int point = 0;
        for (const Call& call : calls_) {
            using platform::testing::Call;
            if (call.call == Call::Flush || call.call == Call::Rename ||
                call.call == Call::SyncFolder) {
                cut(++point, [&replay](Keep keep) { return replay.disk(keep); });
            }
            replay.apply(call);
        }
        cut(++point, [&replay](Keep keep) { return replay.disk(keep); });
    }

  private:
    struct Call {
        platform::testing::Call call;
        platform::OsFile::NativeHandle handle;
        std::string path;
        std::string to;
        std::int64_t offset;
        std::string bytes;
    };

    static DiskModel*& watched() {
        static DiskModel* model = nullptr;
        return model;
    }

    static void seen(const platform::testing::SeenCall& seen) {
        DiskModel* model = watched();
        if (!seen.done || !model) {
            return;
        }
        const std::lock_guard lock(model->mutex_);  // a merge writes on a thread of its own
        model->calls_.push_back({seen.call, seen.handle, std::string(seen.path),
                                 std::string(seen.to), seen.offset, std::string(seen.bytes)});
    }

    static std::string folderOf(const std::string& path) {
        std::string folder = path.substr(0, path.rfind('/') + 1);
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        return folder;
    }

    class Replay {
      public:
        Replay(const DiskModel& model, std::uint32_t seed)
            : model_(model), draw_(seed), live_(model.start_), lasting_(model.start_) {
            for (const std::string& content : model.contents_) {
                files_.push_back({content, {}});
            }
        }

        void apply(const Call& call) {
            using platform::testing::Call;
            switch (call.call) {
                case Call::Open: {
                    const auto found = live_.find(call.path);
                    int file = 0;
                    if (found != live_.end()) {
                        file = found->second;
                    } else {
                        file = static_cast<int>(files_.size());
                        files_.push_back({});
                        const Entry made{Entry::Made, call.path, {}, file};
                        enter(live_, made);
                        entries_.push_back(made);
                    }
                    handles_[call.handle] = file;
                    break;
                }
                case Call::Close:
                    handles_.erase(call.handle);
                    break;
                case Call::Write:
                case Call::Truncate:
                    if (const auto file = handles_.find(call.handle); file != handles_.end()) {
                        files_[static_cast<std::size_t>(file->second)].waiting.push_back(
                            {call.call == Call::Truncate, call.offset, call.bytes});
                    }
                    break;
                case Call::Flush:
                    if (const auto file = handles_.find(call.handle); file != handles_.end()) {
                        File& flushed = files_[static_cast<std::size_t>(file->second)];
                        for (const Write& write : flushed.waiting) {
                            put(flushed.lasting, write);
                        }
                        flushed.waiting.clear();
                    }
                    break;
                case Call::Rename:
                case Call::Remove: {
                    const Entry entry{call.call == Call::Rename ? Entry::Renamed : Entry::Removed,
                                      call.path, call.to, 0};
                    enter(live_, entry);
                    entries_.push_back(entry);
                    break;
                }
                case Call::SyncFolder: {
                    // The folder's entries last; any other folder's wait on.
                    const std::string folder = folderOf(call.path + "/x");
                    std::vector<Entry> others;
                    for (const Entry& entry : entries_) {
                        if (folderOf(entry.path) == folder &&
                            (entry.to.empty() || folderOf(entry.to) == folder)) {
                            enter(lasting_, entry);
                        } else {
                            others.push_back(entry);
                        }
                    }
                    entries_ = std::move(others);
                    break;
                }
                default:
                    break;
            }
        }

        State disk(Keep keep) {
            const auto kept = [&] {
                return keep == Keep::All || (keep == Keep::Random && (draw_() & 1u) != 0);
            };
            std::map<std::string, int> names = lasting_;
            for (const Entry& entry : entries_) {
                if (kept()) {
                    enter(names, entry);
                }
            }
            State state;
            for (const auto& [path, file] : names) {
                const File& held = files_[static_cast<std::size_t>(file)];
                std::string content = held.lasting;
                for (const Write& write : held.waiting) {
                    if (kept()) {
                        put(content, write);
                    }
                }
                const auto utf8 = codePageToUtf8(ByteText(path));
                if (!utf8 || !utf8->starts_with(model_.root_)) {
                    continue;
                }
                const std::string relative = utf8->substr(model_.root_.size());
                if (!std::filesystem::path(relative).filename().string().starts_with(".juanzhi-")) {
                    state[relative] = std::move(content);
                }
            }
            return state;
        }

      private:
        struct Write {
            bool truncate;
            std::int64_t offset;
            std::string bytes;
        };
        struct File {
            std::string lasting;
            std::vector<Write> waiting;
        };
        struct Entry {
            enum Kind { Made, Renamed, Removed } kind;
            std::string path;
            std::string to;
            int file;
        };

        static void put(std::string& content, const Write& write) {
            const auto at = static_cast<std::size_t>(write.offset);
            if (write.truncate) {
                content.resize(at);
                return;
            }
            if (content.size() < at + write.bytes.size()) {
                content.resize(at + write.bytes.size());
            }
            std::copy(write.bytes.begin(), write.bytes.end(), content.begin() + write.offset);
        }

        // An entry kept without one it follows from (a rename of a file
        // whose making was lost) changes nothing.
        static void enter(std::map<std::string, int>& names, const Entry& entry) {
            switch (entry.kind) {
                case Entry::Made:
                    names[entry.path] = entry.file;
                    break;
                case Entry::Renamed:
                    if (const auto from = names.find(entry.path); from != names.end()) {
                        const int file = from->second;
                        names.erase(from);
                        names[entry.to] = file;
                    }
                    break;
                case Entry::Removed:
                    names.erase(entry.path);
                    break;
            }
        }

        const DiskModel& model_;
        std::mt19937 draw_;
        std::vector<File> files_;
        std::map<std::string, int> live_;     // the names as the program sees them
        std::map<std::string, int> lasting_;  // the names a power cut keeps
        std::vector<Entry> entries_;          // names made, renamed or removed, not yet lasting
        std::map<platform::OsFile::NativeHandle, int> handles_;
    };

    std::string root_;
    std::map<std::string, int> start_;
    std::vector<std::string> contents_;
    std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace juanzhi::test
