/*
 * Keeps the two hooks a test may set, one that makes calls fail and one that watches them, in
 * atomics, so a thread that writes can read them without a lock. With neither set, each call goes
 * ahead and nothing is told.
 */
#include "platform/fault_injection.h"

#include <atomic>

namespace juanzhi::platform {

namespace {

// Read by whichever thread writes (a merge writes on a thread of its own).
std::atomic<testing::FaultHook> faultHook{nullptr};
std::atomic<testing::CallWatcher> callWatcher{nullptr};

}  // namespace

FileError injectedFault(testing::Call call, std::size_t& bytes) {
    const testing::FaultHook hook = faultHook.load();
    return hook ? hook(call, bytes) : FileError::None;
}

FileError injectedFault(testing::Call call) {
    // A call that writes no bytes hands the hook a count of zero, and any change the hook makes to
    // it is dropped.
    std::size_t none = 0;
    return injectedFault(call, none);
}

void testing::setFaultHook(FaultHook hook) {
    faultHook.store(hook);
}

bool watched() {
    return callWatcher.load() != nullptr;
}

void tellWatcher(const testing::SeenCall& seen) {
    if (const testing::CallWatcher watcher = callWatcher.load()) {
        watcher(seen);
    }
}

void testing::setCallWatcher(CallWatcher watcher) {
    callWatcher.store(watcher);
}

}  // namespace juanzhi::platform
