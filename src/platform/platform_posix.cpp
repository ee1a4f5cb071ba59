// The OS door on POSIX systems. Paths are handed to the OS as UTF-8.
#include <dirent.h>
#ifdef __linux__
#include <linux/fs.h>
#endif
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "encoding/code_page.h"
#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/platform_process.h"

namespace juanzhi::platform {

namespace {

int fdOf(OsFile::NativeHandle handle) {
    return static_cast<int>(handle);
}

// Tells a test's watcher what a call did to an open file, or to paths.
void tellFile(testing::Call call, OsFile::NativeHandle handle, std::int64_t offset = 0,
              std::string_view bytes = {}) {
    if (watched()) {
        testing::SeenCall seen;
        seen.call = call;
        seen.handle = handle;
        seen.offset = offset;
        seen.bytes = bytes;
        tellWatcher(seen);
    }
}

void tellPaths(testing::Call call, const ByteText& path, const ByteText& to = {},
               bool done = true) {
    if (watched()) {
        testing::SeenCall seen;
        seen.call = call;
        seen.done = done;
        seen.path = path.bytes();
        seen.to = to.bytes();
        tellWatcher(seen);
    }
}

FileError::Kind kindOfErrno(int error) {
    using Kind = FileError::Kind;
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return Kind::NotFound;
        case EEXIST:
            return Kind::AlreadyExists;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            return Kind::AccessDenied;
        case EISDIR:
            return Kind::IsFolder;
        case ENAMETOOLONG:
        case EILSEQ:
            return Kind::BadName;
        case ENOSPC:
        case EDQUOT:
            return Kind::DiskFull;
        case EFBIG:
            return Kind::TooLarge;
        default:
            return Kind::Other;
    }
}

FileError errorFromErrno(int error) {
    return FileError(kindOfErrno(error), error);
}

std::optional<std::string> nativePath(const ByteText& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    return codePageToUtf8(path);
}

int openFlags(Access access, Creation creation) {
    // Non-blocking, so that a pipe or a device at a book's name is refused
    // at once instead of waiting for a writer that never comes.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (access) {
        case Access::ReadOnly:
            flags |= O_RDONLY;
            break;
        case Access::WriteOnly:
            flags |= O_WRONLY;
            break;
        case Access::ReadWrite:
            flags |= O_RDWR;
            break;
    }
    switch (creation) {
        case Creation::MustExist:
            break;
        case Creation::CreateOrTruncate:
            flags |= O_CREAT | O_TRUNC;
            break;
        case Creation::CreateOrKeep:
            flags |= O_CREAT;
            break;
        case Creation::CreateNew:
        case Creation::CreateNewPrivate:
            flags |= O_CREAT | O_EXCL;
            break;
    }
    return flags;
}

// The process's umask, read without changing it where /proc tells it.
mode_t processUmask() {
    static const mode_t mask = [] {
        if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
            char line[256];
            unsigned value = 0;
            bool found = false;
            while (!found && std::fgets(line, sizeof line, status)) {
                found = std::sscanf(line, "Umask: %o", &value) == 1;
            }
            std::fclose(status);
            if (found) {
                return static_cast<mode_t>(value);
            }
        }
        const mode_t old = ::umask(022);
        ::umask(old);
        return old;
    }();
    return mask;
}

// Whether two paths name one entry's file, links not followed: a symbolic
// link to a file is another file.
bool sameEntryFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Whether a call failed because the file system does not offer that way
// of doing it (some network shares, FUSE file systems, old kernels), so
// that another way may be tried.
bool wayNotTaken(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Whether a test refuses `call` here; if so, errno holds its code.
bool systemRefuses(testing::Call call) {
    const FileError injected = injectedFault(call);
    if (injected == FileError::None) {
        return false;
    }
    errno = injected.systemCode() != 0 ? injected.systemCode() : EIO;
    return true;
}

void tellRenameTried(const ByteText& from, const ByteText& to) {
    tellPaths(testing::Call::Rename, from, to, false);
}

// For file systems that take neither RENAME_NOREPLACE nor hard links (a
// Samba share mounted through FUSE refuses both): the new name is claimed
// by making an empty file under it, which only succeeds while no file bears
// it, and the rename then replaces that claim. Nothing already there is
// ever replaced; what cannot be promised is a single step: a crash between
// the two leaves the empty claim under the new name, the file under its old.
FileError renameByClaim(const std::string& from, const std::string& to) {
    const int claim =
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (claim < 0) {
        return errorFromErrno(errno);
    }
    struct stat claimed {};
    const bool known = ::fstat(claim, &claimed) == 0;
    ::close(claim);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        // Cleared only while it is still the claim: whatever took its place
        // in between is not ours.
        struct stat now {};
        if (known && ::lstat(to.c_str(), &now) == 0 && now.st_dev == claimed.st_dev &&
            now.st_ino == claimed.st_ino) {
            ::unlink(to.c_str());
        }
        return errorFromErrno(error);
    }
    return FileError::None;
}

// For file systems that refuse RENAME_NOREPLACE: link() never replaces
// either, and the old name is dropped only once the new one exists.
FileError renameByLink(const std::string& from, const std::string& to) {
    if (systemRefuses(testing::Call::Link) || ::link(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        return error == EPERM || wayNotTaken(error) ? renameByClaim(from, to)
                                                    : errorFromErrno(error);
    }
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return errorFromErrno(error);
    }
    return FileError::None;
}

// Whether the folder of `path` holds an entry of exactly its name (letter
// case included).
bool entryNamedExactly(const std::string& path) {
    const std::size_t separator = path.rfind('/');
    const std::string folder = separator == std::string::npos ? "." : path.substr(0, separator + 1);
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    const auto closeFolder = [](DIR* folder) { ::closedir(folder); };
    const std::unique_ptr<DIR, decltype(closeFolder)> entries(::opendir(folder.c_str()),
                                                              closeFolder);
    while (entries) {
        const dirent* entry = ::readdir(entries.get());
        if (!entry) {
            break;
        }
        if (name == entry->d_name) {
            return true;
        }
    }
    return false;
}

// Renames a file to another spelling of its own name on a file system that
// ignores case, where rename() would take the two for one and do nothing.
FileError renameCaseOnly(const std::string& from, const std::string& to) {
    const std::size_t separator = to.rfind('/');
    const std::string passing =
        (separator == std::string::npos ? "" : to.substr(0, separator + 1)) + ".juanzhi-" +
        std::to_string(::getpid()) + ".case";
    if (::rename(from.c_str(), passing.c_str()) != 0) {
        return errorFromErrno(errno);
    }
    if (::renameat2(AT_FDCWD, passing.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0 &&
        !((errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) &&
          ::rename(passing.c_str(), to.c_str()) == 0)) {
        const int error = errno;
        ::rename(passing.c_str(), from.c_str());
        return errorFromErrno(error);
    }
    return FileError::None;
}

FileError writeAll(int fd, std::int64_t offset, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errorFromErrno(errno);
        }
        if (put == 0) {
            return FileError::DiskFull;  // nothing taken and no reason given
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
        offset += put;
    }
    return FileError::None;
}

}  // namespace

namespace {

void closeHandle(OsFile::NativeHandle handle) {
    // Told first: once closed, its number may be another file's at once.
    tellFile(testing::Call::Close, handle);
    ::close(fdOf(handle));
}

}  // namespace

OsFile::~OsFile() {
    if (handle_ != NoHandle) {
        closeHandle(handle_);
    }
}

OsFile::OsFile(OsFile&& other) noexcept : handle_(std::exchange(other.handle_, NoHandle)) {}

OsFile& OsFile::operator=(OsFile&& other) noexcept {
    if (this != &other) {
        if (handle_ != NoHandle) {
            closeHandle(handle_);
        }
        handle_ = std::exchange(other.handle_, NoHandle);
    }
    return *this;
}

ReadResult OsFile::readAt(std::int64_t offset, char* buffer, std::size_t count) const {
    if (const FileError injected = injectedFault(testing::Call::Read);
        injected != FileError::None) {
        return injected;
    }
    while (true) {
        const ssize_t got = ::pread(fdOf(handle_), buffer, count, static_cast<off_t>(offset));
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return errorFromErrno(errno);
        }
    }
}

FileError OsFile::writeAt(std::int64_t offset, std::string_view bytes) const {
    std::size_t allowed = bytes.size();
    const FileError injected = injectedFault(testing::Call::Write, allowed);
    if (injected != FileError::None) {
        const std::string_view through = bytes.substr(0, std::min(allowed, bytes.size()));
        if (writeAll(fdOf(handle_), offset, through) == FileError::None) {
            tellFile(testing::Call::Write, handle_, offset, through);
        }
        return injected;
    }
    const FileError written = writeAll(fdOf(handle_), offset, bytes);
    if (written == FileError::None) {
        tellFile(testing::Call::Write, handle_, offset, bytes);
    }
    return written;
}

std::optional<std::int64_t> OsFile::length() const {
    struct stat status {};
    if (::fstat(fdOf(handle_), &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(status.st_size);
}

std::optional<FileIdentity> OsFile::identity() const {
    struct stat status {};
    if (::fstat(fdOf(handle_), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

bool OsFile::truncate(std::int64_t length) const {
    if (injectedFault(testing::Call::Truncate) != FileError::None) {
        return false;
    }
    while (::ftruncate(fdOf(handle_), static_cast<off_t>(length)) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    tellFile(testing::Call::Truncate, handle_, length);
    return true;
}

FileError OsFile::flush() const {
    if (const FileError injected = injectedFault(testing::Call::Flush);
        injected != FileError::None) {
        return injected;
    }
    while (::fsync(fdOf(handle_)) != 0) {
        if (errno != EINTR) {
            return errorFromErrno(errno);
        }
    }
    tellFile(testing::Call::Flush, handle_);
    return FileError::None;
}

namespace {

// The user's own extended attributes (where a browser noted the page a book
// came from, say) and its access control list (who else may read or change
// it) go with the book's content into its new file, as `cp -a` takes them.
// What the file system does not keep is left behind.
void copyUserAttributes(int from, int to) {
#ifdef __linux__
    const ssize_t listed = ::flistxattr(from, nullptr, 0);
    if (listed <= 0) {
        return;
    }
    std::string names(static_cast<std::size_t>(listed), '\0');
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    if (got <= 0) {
        return;
    }
    names.resize(static_cast<std::size_t>(got));
    std::string value;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (!name.starts_with("user.") && name != "system.posix_acl_access") {
            continue;
        }
        const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0) {
            continue;
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t read = ::fgetxattr(from, name.c_str(), value.data(), value.size());
        if (read >= 0) {
            [[maybe_unused]] const int set =
                ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(read), 0);
        }
    }
#else
    (void)from;
    (void)to;
#endif
}

}  // namespace

FileError OsFile::adoptPermissions(const OsFile& other) const {
    struct stat status {};
    if (::fstat(fdOf(other.handle_), &status) != 0) {
        return errorFromErrno(errno);
    }
    // Only a privileged user may give a file away; anyone else keeps it as
    // their own, which is what the rename over their book gives them anyway.
    // While the new file is still its writer's own and writable: a read-only
    // mode would refuse the attributes.
    copyUserAttributes(fdOf(other.handle_), fdOf(handle_));
    [[maybe_unused]] const int owned = ::fchown(fdOf(handle_), status.st_uid, status.st_gid);
    if (::fchmod(fdOf(handle_), status.st_mode & 07777) != 0) {
        return errorFromErrno(errno);
    }
    return FileError::None;
}

FileError OsFile::takeNewFilePermissions() const {
    if (::fchmod(fdOf(handle_), 0666 & ~processUmask()) != 0) {
        return errorFromErrno(errno);
    }
    return FileError::None;
}

void OsFile::startWriting() const {
#ifdef __linux__
    ::sync_file_range(fdOf(handle_), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

FileError OsFile::tryLock() const {
    if (const FileError injected = injectedFault(testing::Call::Lock);
        injected != FileError::None) {
        return injected;
    }
    // flock, not fcntl: a record lock would end when any other descriptor
    // of the file in this process is closed.
    while (::flock(fdOf(handle_), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return FileError::Busy;
        }
        if (errno != EINTR) {
            return errorFromErrno(errno);
        }
    }
    return FileError::None;
}

OpenResult openFile(const ByteText& path, Access access, Creation creation) {
    const auto native = nativePath(path);
    if (!native) {
        return {std::nullopt, FileError::BadName};
    }
    if (const FileError injected = injectedFault(testing::Call::Open);
        injected != FileError::None) {
        return {std::nullopt, injected};
    }
    int fd = -1;
    do {
        fd = ::open(native->c_str(), openFlags(access, creation),
                    creation == Creation::CreateNewPrivate ? 0600 : 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return {std::nullopt, errorFromErrno(errno)};
    }
    // Reading a folder opens fine on POSIX; a book is never a folder, nor a
    // pipe, socket or device.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool folder = S_ISDIR(status.st_mode);
        ::close(fd);
        return {std::nullopt, folder ? FileError::IsFolder : FileError::NotAFile};
    }
    // Back to blocking reads and writes, as regular files always are.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (watched()) {
        testing::SeenCall seen;
        seen.handle = fd;
        seen.path = path.bytes();
        tellWatcher(seen);
    }
    return {OsFile(fd), FileError::None};
}

FileError renameNoReplace(const ByteText& from, const ByteText& to) {
    const auto source = nativePath(from);
    const auto target = nativePath(to);
    tellRenameTried(from, to);
    if (const FileError refused = refusedBefore(testing::Call::Rename, source, target);
        refused != FileError::None) {
        return refused;
    }
    FileError result = FileError::None;
    if (systemRefuses(testing::Call::RenameExclusive) ||
        ::renameat2(AT_FDCWD, source->c_str(), AT_FDCWD, target->c_str(), RENAME_NOREPLACE) != 0) {
        const int error = errno;
        result = wayNotTaken(error) ? renameByLink(*source, *target) : errorFromErrno(error);
    }
    if (result == FileError::None && *source != *target) {
        tellPaths(testing::Call::Rename, from, to);
    }
    // The target is the source itself: under its own path it already has
    // that path; under another spelling of its name, on a file system that
    // ignores case, it takes that spelling. Another name of the same file (a
    // hard link) is a name taken: renaming onto it would leave both.
    if (result == FileError::AlreadyExists && sameEntryFile(*source, *target)) {
        if (*source == *target) {
            return FileError::None;
        }
        return entryNamedExactly(*target) ? FileError::AlreadyExists
                                          : renameCaseOnly(*source, *target);
    }
    return result;
}

FileError renameReplacing(const ByteText& from, const ByteText& to) {
    const auto source = nativePath(from);
    const auto target = nativePath(to);
    tellRenameTried(from, to);
    if (const FileError refused = refusedBefore(testing::Call::Rename, source, target);
        refused != FileError::None) {
        return refused;
    }
    if (::rename(source->c_str(), target->c_str()) != 0) {
        return errorFromErrno(errno);
    }
    tellPaths(testing::Call::Rename, from, to);
    return FileError::None;
}

FileError removeFile(const ByteText& path) {
    const auto native = nativePath(path);
    if (const FileError refused = refusedBefore(testing::Call::Remove, native);
        refused != FileError::None) {
        return refused;
    }
    if (::unlink(native->c_str()) != 0) {
        return errorFromErrno(errno);
    }
    tellPaths(testing::Call::Remove, path);
    return FileError::None;
}

std::optional<FileIdentity> fileIdentity(const ByteText& path) {
    const auto native = nativePath(path);
    struct stat status {};
    if (!native || ::stat(native->c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

FileError flushTogether(const std::vector<const OsFile*>& files) {
    if (const FileError injected = injectedFault(testing::Call::Flush);
        injected != FileError::None) {
        return injected;
    }
    // Every file's writing to the disk is started first. (A flush of the
    // whole file system would wait for other programs' writes too.)
    for (const OsFile* file : files) {
        file->startWriting();
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (const FileError injected = injectedFault(testing::Call::Flush);
            injected != FileError::None) {
            return injected;
        }
    }
    // Then the flushes run side by side: the disk's cache is emptied once
    // for all the flushes waiting together, where one after another each
    // would wait for an emptying of its own.
    std::vector<FileError> results(files.size(), FileError::None);
    const auto flushEvery = [&files, &results](std::size_t first, std::size_t step) {
        for (std::size_t i = first; i < files.size(); i += step) {
            while (::fsync(fdOf(files[i]->handle_)) != 0) {
                if (errno != EINTR) {
                    results[i] = errorFromErrno(errno);
                    break;
                }
            }
        }
    };
    constexpr std::size_t MostFlushers = 32;
    const std::size_t flushers = std::min(files.size(), MostFlushers);
    std::vector<std::thread> threads;
    try {
        threads.reserve(flushers);  // so that adding a started thread cannot throw
        for (std::size_t first = 1; first < flushers; ++first) {
            threads.emplace_back(flushEvery, first, flushers);
        }
    } catch (const std::exception&) {
        // No thread, or no memory for one: the files not yet handed out are
        // flushed here, one after another.
        for (std::size_t first = threads.size() + 1; first < flushers; ++first) {
            flushEvery(first, flushers);
        }
    }
    flushEvery(0, std::max<std::size_t>(flushers, 1));
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const FileError result : results) {
        if (result != FileError::None) {
            return result;
        }
    }
    for (const OsFile* file : files) {
        tellFile(testing::Call::Flush, file->handle_);
    }
    return FileError::None;
}

FileError syncFolder(const ByteText& folder) {
    const auto native = folder.empty() ? std::optional<std::string>(".") : nativePath(folder);
    if (const FileError refused = refusedBefore(testing::Call::SyncFolder, native);
        refused != FileError::None) {
        return refused;
    }
    const int fd = ::open(native->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errorFromErrno(errno);
    }
    const OsFile opened(fd);
    while (::fsync(fd) != 0) {
        // Some file systems cannot sync a folder and say so: what they keep
        // is all there is to keep. Any other refusal means the new names
        // may not last.
        if (errno == EINVAL || errno == ENOTSUP) {
            break;
        }
        if (errno != EINTR) {
            return errorFromErrno(errno);
        }
    }
    tellPaths(testing::Call::SyncFolder, folder);
    return FileError::None;
}

bool folderKeepsEntries(const ByteText& folder) {
#ifdef __linux__
    const auto native = nativePath(folder.empty() ? ByteText(".") : folder);
    if (!native) {
        return false;
    }
    const int opened = ::open(native->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) {
        return false;
    }
    int flags = 0;
    const bool read = ::ioctl(opened, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(opened);
    return read && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
#else
    (void)folder;
    return false;
#endif
}

bool isPlainFile(const ByteText& path) {
    const auto native = nativePath(path);
    struct stat status {};
    return native && ::lstat(native->c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool isFolder(const ByteText& path) {
    const auto native = nativePath(path);
    struct stat status {};
    return native && ::stat(native->c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<ByteText> linkTarget(const ByteText& path, FileError& why) {
    why = FileError::None;
    const auto native = nativePath(path);
    struct stat status {};
    if (!native || ::lstat(native->c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return path;
    }
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(native->c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
        why = errorFromErrno(errno);
        return std::nullopt;
    }
    // A file whose name the code page cannot hold is never written through
    // the link's own name: that would put a copy in the link's place.
    auto target = utf8ToCodePage(resolved.get());
    if (!target) {
        why = FileError::BadName;
    }
    return target;
}

std::vector<ByteText> folderEntries(const ByteText& folder, std::string_view prefix) {
    std::vector<ByteText> names;
    const auto native = folder.empty() ? std::optional<std::string>(".") : nativePath(folder);
    if (!native) {
        return names;
    }
    const auto closeFolder = [](DIR* folder) { ::closedir(folder); };
    const std::unique_ptr<DIR, decltype(closeFolder)> entries(::opendir(native->c_str()),
                                                              closeFolder);
    if (!entries) {
        return names;
    }
    while (const dirent* entry = ::readdir(entries.get())) {
        const std::string_view name = entry->d_name;
        if (name.starts_with(prefix)) {
            if (auto converted = utf8ToCodePage(std::string(name))) {
                names.push_back(std::move(*converted));
            }
        }
    }
    return names;
}

}  // namespace juanzhi::platform
