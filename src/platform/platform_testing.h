#pragma once

// For tests only: faults injected at the door to the OS, and a watcher told
// what the door did. Each platform's file asks for them through
// fault_injection.h, in one place.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace juanzhi::platform::testing {

// A function called before each open, read, write, truncation, flush,
// rename, removal, lock and folder sync of the OS door. It may shorten
// `bytes` (a write that stops partway), end the process, or return an error
// that the call then reports as the OS's. No hook is set outside tests.
//
// Inside a rename that must not replace, the system's own ways of doing so
// are asked for in turn (RenameExclusive, then Link), so that a test can
// refuse them as some network shares do; an error returned there stands for
// the system code it carries.
enum class Call {
    Open,
    Read,
    Write,
    Truncate,
    Flush,
    Rename,
    Remove,
    Lock,
    SyncFolder,
    RenameExclusive,
    Link,
    Close,  // only told to a watcher
};
using FaultHook = FileError (*)(Call call, std::size_t& bytes);
void setFaultHook(FaultHook hook);

// What a call of the POSIX door that changes files did: told to a watcher
// once it has succeeded (`done`), and a rename also just before it is tried,
// so that a fault hook may decide by its paths. Enough for a test to model
// what a disk keeps through a power cut: the writes not yet flushed, and the
// renames whose folder is not yet synced.
struct SeenCall {
    Call call = Call::Open;  // Open, Write, Truncate, Flush, Rename, Remove, SyncFolder, Close
    bool done = true;
    OsFile::NativeHandle handle = -1;  // the file opened, written, cut, flushed or closed
    std::string_view path;             // opened, removed, synced (a folder); renamed from
    std::string_view to;               // renamed to
    std::int64_t offset = 0;           // where written; the length cut to
    std::string_view bytes;            // what was written
};
using CallWatcher = void (*)(const SeenCall& seen);
void setCallWatcher(CallWatcher watcher);

}  // namespace juanzhi::platform::testing
