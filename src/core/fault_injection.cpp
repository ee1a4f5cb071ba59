/*
 * Routes each platform call through one replaceable fault hook: with none set, every call reports
 * no error; a set hook may fail a call or change its byte count.
 */
#include "core/fault_injection.h"

namespace juanzhi::platform {

namespace {

testing::FaultHook faultHook = nullptr;

}  // namespace

FileError injectedFault(testing::Call call, std::size_t& bytes) {
    return faultHook ? faultHook(call, bytes) : FileError::None;
}

// Calls without a byte count hand the hook a zero count, and whatever it writes there is dropped.
FileError injectedFault(testing::Call call) {
    std::size_t none = 0;
    return injectedFault(call, none);
}

void testing::setFaultHook(FaultHook hook) {
    faultHook = hook;
}

}  // namespace juanzhi::platform
