#pragma once

// For tests only: faults injected at the door to the OS. Each platform's
// file asks for them through fault_injection.h, in one place.

#include <cstddef>

#include "platform/platform.h"

namespace juanzhi::platform::testing {

// A function called before each open, read, write, truncation, flush,
// rename, removal, lock and folder sync of the OS door. It may shorten
// `bytes` (a write that stops partway), end the process, or return an error
// that the call then reports as the OS's. No hook is set outside tests.
enum class Call { Open, Read, Write, Truncate, Flush, Rename, Remove, Lock, SyncFolder };
using FaultHook = FileError (*)(Call call, std::size_t& bytes);
void setFaultHook(FaultHook hook);

}  // namespace juanzhi::platform::testing
