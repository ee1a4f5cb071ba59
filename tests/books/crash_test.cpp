// Every writing job, ended at each of its calls to the OS in turn (as a
// killed process ends), or met there by a disk that has become full or an
// open or read that fails: each book and each output must be wholly old or
// wholly new afterwards, never a mix, and no passing file may outlive the
// next run.
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "books/convert.h"
#include "books/insert.h"
#include "books/merge.h"
#include "books/rename.h"
#include "books/replace.h"
#include "books/split.h"
#include "files/pending_file.h"
#include "platform/platform.h"
#include "platform/platform_testing.h"
#include "support/child_process.h"
#include "support/disk_model.h"
#include "support/gbk.h"
#include "support/temp_folder.h"
#include "text/block_size.h"

namespace juanzhi {
namespace {

using platform::FileError;
using platform::testing::Call;
using test::gbkBytes;
using test::inChildProcess;
using test::readAll;
using test::TempFolder;

namespace fs = std::filesystem;

constexpr int Crashed = 86;

// The OS call at which the child ends or the disk fills; counted in the
// child only, which is forked afresh for every point.
int stopAt = 0;
int callsSoFar = 0;

// Only calls that change files count: a kill at a read leaves what a kill
// at the change before it does.
FileError crashAtStopPoint(Call call, std::size_t&) {
    if (call == Call::Open || call == Call::Read) {
        return FileError::None;
    }
    if (++callsSoFar == stopAt) {
        ::_exit(Crashed);
    }
    return FileError::None;
}

// From the stop point on, every write fails, the first after half its bytes.
FileError diskFullFromStopPoint(Call call, std::size_t& bytes) {
    if (call != Call::Write) {
        return FileError::None;
    }
    if (++callsSoFar < stopAt) {
        return FileError::None;
    }
    bytes = callsSoFar == stopAt ? bytes / 2 : 0;
    return FileError::DiskFull;
}

// The open or read at the stop point fails, as a disk that stops answering
// or a file taken away does, with the system's own code.
FileError readFailsAtStopPoint(Call call, std::size_t&) {
    if (call != Call::Open && call != Call::Read) {
        return FileError::None;
    }
    return ++callsSoFar == stopAt ? FileError(FileError::Kind::Other, 5) : FileError::None;
}

// A book of a little over a block in chapters of a quarter block, so that
// its copy takes two writes and its split a few pieces.
std::string bookText(const std::string& title) {
    const std::string line = gbkBytes("风雪夜归人，柴门闻犬吠。") + "\r\n";
    std::string text = gbkBytes(title + "\r\n");
    for (int chapter = 1; text.size() < BlockBytes + BlockBytes / 8; ++chapter) {
        text += gbkBytes("第" + std::to_string(chapter) + "章 雪夜\r\n");
        for (std::size_t size = 0; size < BlockBytes / 4; size += line.size()) {
            text += line;
        }
    }
    return text;
}

// The files of a folder by name, passing files left out.
using FolderState = std::map<std::string, std::string>;

bool isPassingFile(const fs::path& path) {
    return path.filename().string().rfind(".juanzhi-", 0) == 0;
}

FolderState stateOf(const fs::path& folder) {
    FolderState state;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && !isPassingFile(entry.path())) {
            state[fs::relative(entry.path(), folder).string()] = readAll(entry.path());
        }
    }
    return state;
}

int passingFilesIn(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        count += isPassingFile(entry.path()) ? 1 : 0;
    }
    return count;
}

// A job over the books of a folder; returns how many books or outputs it
// reported as failed.
struct Job {
    const char* name;
    std::function<int(const TempFolder&)> run;

    friend void PrintTo(const Job& job, std::ostream* out) { *out << job.name; }
};

std::vector<ByteText> books(const TempFolder& folder) {
    return {folder.codePagePath("a.txt"), folder.codePagePath("b.txt"),
            folder.codePagePath("c.txt")};
}

const Job Jobs[] = {
    {"replace",
     [](const TempFolder& folder) {
         return static_cast<int>(
             replaceInBooks(books(folder), test::gbk("雪夜"), test::gbk("月夜")).failures.size());
     }},
    {"insert",
     [](const TempFolder& folder) {
         return static_cast<int>(
             insertIntoBooks(books(folder), {true, true}, test::gbk("本书由卷帙坊整理")).size());
     }},
    {"merge",
     [](const TempFolder& folder) {
         return static_cast<int>(
             mergeBooks(books(folder), folder.codePagePath("合集.txt")).failures.size());
     }},
    {"split",
     [](const TempFolder& folder) {
         // Over the pieces of an earlier split, as a reader who agreed to
         // replace them.
         return static_cast<int>(splitBook(folder.codePagePath("a.txt"), test::gbk("卷"),
                                           Numbering::Suffix, folder.codePagePath("pieces"),
                                           std::nullopt, {}, ExistingPieces::Replace)
                                     .failures.size());
     }},
    {"convert",
     [](const TempFolder& folder) {
         return static_cast<int>(convertBooks(books(folder), {Charset::Utf8, true}).size());
     }},
    {"rename",
     [](const TempFolder& folder) {
         int failed = 0;
         for (const auto& result : renameBooks(books(folder))) {
             failed += result.problem ? 1 : 0;
         }
         return failed;
     }},
};

class EveryWritingJob : public testing::TestWithParam<Job> {
  protected:
    void SetUp() override {
        const TempFolder folder(test::memoryFolderBase());
        prepare(folder);
        oldState = stateOf(folder.path());
        const TempFolder done(test::memoryFolderBase());
        prepare(done);
        ASSERT_EQ(GetParam().run(done), 0);
        newState = stateOf(done.path());
        ASSERT_NE(oldState, newState);
    }

    static void prepare(const TempFolder& folder) {
        folder.write("a.txt", bookText("《甲》作者：某人"));
        folder.write("b.txt", bookText("[乙]/某人"));
        // A book in another encoding takes the same paths in every job.
        folder.write("c.txt", *convertText(Charset::Gbk, Charset::Utf16Le, bookText("丙")));
        folder.write("合集.txt", "an older merge\r\n");
        fs::create_directory(folder.file("pieces"));
        folder.write("pieces/卷_1.txt", "an older piece\r\n");
        folder.write("pieces/卷_9.txt", "a piece of another split\r\n");
    }

    // Each file holds its old or its new content, and each book is found
    // under exactly one of its names.
    // `failures` is what the job reported, or -1 when it was killed.
    void expectEachFileOldOrNew(const FolderState& state, int failures) const {
        for (const auto& [name, content] : state) {
            const auto old = oldState.find(name);
            const auto now = newState.find(name);
            const bool isOld = old != oldState.end() && old->second == content;
            const bool isNew = now != newState.end() && now->second == content;
            EXPECT_TRUE(isOld || isNew) << name << " is neither old nor new";
        }
        // A rename moves the content: the same book under both names would
        // be a copy, under neither a loss.
        std::multiset<std::string> contents;
        for (const auto& [name, content] : state) {
            contents.insert(content);
        }
        for (const auto& [name, content] : oldState) {
            if (std::string_view(GetParam().name) == "rename") {
                EXPECT_EQ(contents.count(content), 1u) << name;
            }
        }
        if (failures == 0) {
            EXPECT_EQ(state, newState);
        } else if (failures > 0) {
            EXPECT_NE(state, newState) << "failures reported, yet everything is done";
        }
    }

    FolderState oldState;
    FolderState newState;
};

TEST_P(EveryWritingJob, KilledAtAnyCallLeavesEachFileOldOrNew) {
    for (int point = 1;; ++point) {
        SCOPED_TRACE("killed at OS call " + std::to_string(point));
        const TempFolder folder(test::memoryFolderBase());
        prepare(folder);
        const int exitCode = inChildProcess([&] {
            stopAt = point;
            platform::testing::setFaultHook(crashAtStopPoint);
            return GetParam().run(folder);
        });
        const FolderState state = stateOf(folder.path());
        if (exitCode != Crashed) {
            ASSERT_EQ(exitCode, 0);
            EXPECT_EQ(state, newState);
            break;
        }
        expectEachFileOldOrNew(state, -1);

        // What the killed run left behind goes with the next run.
        PendingFile::clearAbandonedBeside(folder.codePagePath("a.txt"));
        PendingFile::clearAbandonedBeside(folder.codePagePath("pieces/卷_1.txt"));
        EXPECT_EQ(passingFilesIn(folder.path()), 0);
        ASSERT_LT(point, 200) << "the job never ended";
    }
}

TEST_P(EveryWritingJob, AFullDiskAtAnyWriteLeavesEachFileOldOrNewAndReportsIt) {
    for (int point = 1;; ++point) {
        SCOPED_TRACE("disk full from write " + std::to_string(point));
        const TempFolder trial(test::memoryFolderBase());
        prepare(trial);
        const int failures = inChildProcess([&] {
            stopAt = point;
            platform::testing::setFaultHook(diskFullFromStopPoint);
            return GetParam().run(trial);
        });
        ASSERT_GE(failures, 0);
        expectEachFileOldOrNew(stateOf(trial.path()), failures);
        EXPECT_EQ(passingFilesIn(trial.path()), 0);
        if (failures == 0) {
            break;
        }
        ASSERT_LT(point, 200) << "the job never ended";
    }
}

TEST_P(EveryWritingJob, AFailedOpenOrReadAtAnyCallLeavesEachFileOldOrNewAndReportsIt) {
    for (int point = 1;; ++point) {
        SCOPED_TRACE("open or read " + std::to_string(point) + " fails");
        const TempFolder trial(test::memoryFolderBase());
        prepare(trial);
        const int failures = inChildProcess([&] {
            stopAt = point;
            platform::testing::setFaultHook(readFailsAtStopPoint);
            const int failed = GetParam().run(trial);
            // Past the job's last read, nothing failed.
            return callsSoFar < stopAt ? 100 + failed : failed;
        });
        if (failures >= 100) {
            EXPECT_EQ(failures, 100);
            EXPECT_EQ(stateOf(trial.path()), newState);
            break;
        }
        ASSERT_GE(failures, 0);
        expectEachFileOldOrNew(stateOf(trial.path()), failures);
        EXPECT_EQ(passingFilesIn(trial.path()), 0);
        ASSERT_LT(point, 400) << "the job never ended";
    }
}

// The power cut, at every flush, rename and folder sync of each job, with
// the writes not yet flushed and the names not yet synced all dropped, all
// kept, and mixed at random: each book is old or new, and at the cut after
// the last call, once the job has reported every book done, each is new.
TEST_P(EveryWritingJob, APowerCutAtAnyFlushOrRenameLeavesEachBookOldOrNew) {
    const TempFolder folder(test::memoryFolderBase());
    prepare(folder);
    test::DiskModel disk(folder);
    int failures = 0;
    {
        const test::DiskModel::Watching watching(disk);
        failures = GetParam().run(folder);
    }
    ASSERT_EQ(failures, 0);
    ASSERT_EQ(stateOf(folder.path()), newState);

    const std::string_view job = GetParam().name;
    // A merged book or split piece that replaces no file can be made again
    // from the books and is not waited for: a cut may leave it short.
    const auto waitedFor = [&](const std::string& name) {
        return oldState.contains(name) || (job != "merge" && job != "split");
    };
    const auto expectOldOrNew = [&](const test::DiskModel::State& state) {
        for (const auto& [name, content] : state) {
            const auto old = oldState.find(name);
            const auto now = newState.find(name);
            EXPECT_TRUE((old != oldState.end() && old->second == content) ||
                        (now != newState.end() && now->second == content) || !waitedFor(name))
                << name << " is neither old nor new";
        }
        if (job == "rename") {
            std::multiset<std::string_view> contents;
            for (const auto& [name, content] : state) {
                contents.insert(content);
            }
            for (const auto& [name, content] : oldState) {
                EXPECT_EQ(contents.count(content), 1u) << name << " is lost or doubled";
            }
        }
    };
    constexpr int MixesPerJob = 3000;
    int points = 0;
    disk.replay([&](int, const auto&) { ++points; });
    int cuts = 0;
    disk.replay([&](int point, const auto& cut) {
        SCOPED_TRACE("power cut at point " + std::to_string(point) + " of " +
                     std::to_string(points));
        using Keep = test::DiskModel::Keep;
        for (const Keep keep : {Keep::None, Keep::All}) {
            expectOldOrNew(cut(keep));
            ++cuts;
        }
        for (int mix = 0; mix < MixesPerJob / points; ++mix) {
            expectOldOrNew(cut(Keep::Random));
            ++cuts;
        }
        if (point == points) {
            const test::DiskModel::State lasting = cut(Keep::None);
            for (const auto& [name, content] : newState) {
                // Compared whole, not shown: a book's text is too long to show.
                EXPECT_TRUE(!waitedFor(name) ||
                            (lasting.contains(name) && lasting.at(name) == content))
                    << name << " was reported done but did not last";
            }
        }
        ASSERT_FALSE(HasFailure());
    });
    RecordProperty("power_cuts", cuts);
    std::printf("%s: %d cut points, %d power cuts\n", GetParam().name, points, cuts);
}

// A Samba share mounted through FUSE, as its door behaves: no rename that
// refuses to replace (EINVAL), no hard links (EPERM), and no moving a file
// that is open (EBUSY). Every job must give the same books there as on a
// local disk, and leave no passing file.
namespace share {

// Files are closed on other threads too (a commit group lets go of the
// books it replaced on a thread of its own).
std::mutex guard;
std::map<platform::OsFile::NativeHandle, std::string> open;
std::string tried;  // the source of the rename being tried

void watch(const platform::testing::SeenCall& seen) {
    const std::lock_guard lock(guard);
    if (!seen.done) {
        tried = seen.path;
    } else if (seen.call == Call::Open) {
        open[seen.handle] = seen.path;
    } else if (seen.call == Call::Close) {
        open.erase(seen.handle);
    }
}

FileError refuse(Call call, std::size_t&) {
    switch (call) {
        case Call::RenameExclusive:
            return FileError(FileError::Kind::Other, EINVAL);
        case Call::Link:
            return FileError(FileError::Kind::AccessDenied, EPERM);
        case Call::Rename: {
            const std::lock_guard lock(guard);
            for (const auto& [handle, path] : open) {
                if (path == tried) {
                    return FileError(FileError::Kind::Other, EBUSY);
                }
            }
            return FileError::None;
        }
        default:
            return FileError::None;
    }
}

}  // namespace share

TEST_P(EveryWritingJob, OnAShareThatRefusesOpenMovesAndLinksGivesTheSameBooks) {
    const TempFolder folder(test::memoryFolderBase());
    prepare(folder);
    share::open.clear();
    platform::testing::setCallWatcher(share::watch);
    platform::testing::setFaultHook(share::refuse);
    const int failures = GetParam().run(folder);
    platform::testing::setFaultHook(nullptr);
    platform::testing::setCallWatcher(nullptr);
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(stateOf(folder.path()) == newState);  // too long to show
    EXPECT_EQ(passingFilesIn(folder.path()), 0);
}

INSTANTIATE_TEST_SUITE_P(Jobs, EveryWritingJob, testing::ValuesIn(Jobs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace juanzhi
