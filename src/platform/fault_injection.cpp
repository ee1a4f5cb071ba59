#include "platform/fault_injection.h"

#include <atomic>

namespace juanzhi::platform {

namespace {

// Read by whichever thread writes (a merge writes on a thread of its own).
std::atomic<testing::FaultHook> faultHook{nullptr};

}  // namespace

FileError injectedFault(testing::Call call, std::size_t& bytes) {
    const testing::FaultHook hook = faultHook.load();
    return hook ? hook(call, bytes) : FileError::None;
}

FileError injectedFault(testing::Call call) {
    std::size_t none = 0;
    return injectedFault(call, none);
}

void testing::setFaultHook(FaultHook hook) {
    faultHook.store(hook);
}

}  // namespace juanzhi::platform
