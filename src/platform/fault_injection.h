#pragma once

// Where each platform's file asks, before a call to the OS that writes,
// whether a test wants that call to fail (see platform_testing.h): one
// place for both systems, so that a fault is injected alike on each.

#include <cstddef>

#include "platform/platform_testing.h"

namespace juanzhi::platform {

// The fault a test asks for at `call`, or None. For a write, `bytes` may be
// shortened: the write then stops partway.
FileError injectedFault(testing::Call call, std::size_t& bytes);
FileError injectedFault(testing::Call call);

// Tells a test's watcher, if one is set, what a call did.
bool watched();
void tellWatcher(const testing::SeenCall& seen);

// Why a call to the OS that changes files fails before it is made: one of
// its paths has no native form (it was converted to nothing), or a test
// wants the call to fail. The renames and removals of both systems, and
// the folder syncs of POSIX, open with it.
template <typename... NativePaths>
FileError refusedBefore(testing::Call call, const NativePaths&... paths) {
    if (!(static_cast<bool>(paths) && ...)) {
        return FileError::BadName;
    }
    return injectedFault(call);
}

}  // namespace juanzhi::platform
