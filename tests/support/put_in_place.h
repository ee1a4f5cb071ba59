#pragma once

// One written file put in place through the jobs' own commit path.

#include <optional>
#include <utility>

#include "files/commit_group.h"
#include "files/pending_file.h"
#include "platform/platform.h"

namespace juanzhi::test {

// Over `original` (the open file it replaces, whose permissions it takes),
// or as a new file.
inline platform::FileError putInPlace(PendingFile file,
                                      std::optional<platform::OsFile> original = std::nullopt) {
    platform::FileError result = platform::FileError::Other;
    CommitGroup group(
        [&result](std::size_t, platform::FileError committed) { result = committed; });
    if (original) {
        group.add(0, std::move(file), std::move(*original));
    } else {
        group.addNew(0, std::move(file));
    }
    group.commit();
    return result;
}

}  // namespace juanzhi::test
