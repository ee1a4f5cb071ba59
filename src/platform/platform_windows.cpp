// The OS door on Windows. Paths are handed to the OS in UTF-16, through the
// wide ("W") forms of the API only.
#include <windows.h>

#include <shellapi.h>  // needs windows.h first

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "encoding/code_page.h"
#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/platform_windows_paths.h"

namespace juanzhi::platform {

namespace {

HANDLE handleOf(OsFile::NativeHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

FileError::Kind kindOfCode(DWORD error) {
    using Kind = FileError::Kind;
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return Kind::NotFound;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return Kind::AlreadyExists;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return Kind::AccessDenied;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_NO_UNICODE_TRANSLATION:
            return Kind::BadName;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return Kind::DiskFull;
        case ERROR_FILE_TOO_LARGE:
            return Kind::TooLarge;
        default:
            return Kind::Other;
    }
}

FileError errorFromCode(DWORD error) {
    return FileError(kindOfCode(error), static_cast<int>(error));
}

FileError lastError() {
    return errorFromCode(GetLastError());
}

// Attributes of the file at an OS path, or nothing when there is none.
std::optional<DWORD> attributesOf(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return std::nullopt;
    }
    return attributes;
}

// Everything is shared: readers and writers alike, and a rename or removal
// of the file while it is open.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle that only asks what a file is (folders included), closed when
// dropped.
struct QueryHandle {
    // `flags`: FILE_FLAG_OPEN_REPARSE_POINT for a link itself.
    explicit QueryHandle(const std::wstring& path, DWORD flags = 0)
        : handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr)) {}
    ~QueryHandle() {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
    QueryHandle(const QueryHandle&) = delete;
    QueryHandle& operator=(const QueryHandle&) = delete;

    HANDLE handle;
};

std::optional<FileIdentity> identityOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) {
        return std::nullopt;
    }
    return FileIdentity{
        information.dwVolumeSerialNumber,
        (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

// `ofLink`: a symbolic link's own identity, not its file's.
std::optional<FileIdentity> identityAt(const std::wstring& path, bool ofLink = false) {
    const QueryHandle file(path, ofLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    if (file.handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    return identityOf(file.handle);
}

OVERLAPPED at(std::int64_t offset) {
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    position.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return position;
}

FileError writeAll(HANDLE handle, std::int64_t offset, std::string_view bytes) {
    while (!bytes.empty()) {
        OVERLAPPED position = at(offset);
        const auto piece = static_cast<DWORD>(std::min(bytes.size(), PieceBytes));
        DWORD put = 0;
        if (!WriteFile(handle, bytes.data(), piece, &put, &position)) {
            return lastError();
        }
        if (put == 0) {
            return FileError::DiskFull;  // nothing taken and no reason given
        }
        bytes.remove_prefix(put);
        offset += put;
    }
    return FileError::None;
}

// The writer's lock is one byte far past the end of any book: Windows locks
// are mandatory for the bytes they cover, and readers must never be shut out.
constexpr std::int64_t LockOffset = std::int64_t{1} << 62;

// The folder part of an OS path, with its separator.
std::wstring folderPart(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

std::wstring namePart(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// A name beside `path` that nothing bears, for a file moved out of the way.
std::wstring asidePath(const std::wstring& path) {
    static std::mt19937 draw{std::random_device{}()};
    constexpr std::wstring_view Digits = L"0123456789abcdef";
    std::wstring name = L".juanzhi-";
    for (auto value = static_cast<std::uint32_t>(draw()), count = 0u; count < 8;
         ++count, value >>= 4) {
        name.push_back(Digits[value & 0xF]);
    }
    return folderPart(path) + name + L".old";
}

bool refusedWhileOpen(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_LOCK_VIOLATION;
}

// Replacing a file that is open, even by handles that allow its deletion
// (this program's own), is refused; such a file can still be renamed. So it
// is moved aside, the new file takes its name, and the old one goes once
// its last handle is closed. Should the new file not move, the old one goes
// back.
bool replaceByMovingAside(const std::wstring& from, const std::wstring& to) {
    const std::wstring aside = asidePath(to);
    if (!MoveFileExW(to.c_str(), aside.c_str(), 0)) {
        return false;
    }
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        MoveFileExW(aside.c_str(), to.c_str(), 0);
        SetLastError(error);
        return false;
    }
    SetFileAttributesW(aside.c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only file is not deleted
    DeleteFileW(aside.c_str());
    return true;
}

// Whether the folder of `path` holds an entry of exactly its name (letter
// case included).
bool entryNamedExactly(const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(search);
    return namePart(path) == found.cFileName;
}

// Renames a file to another spelling of its own name on a file system that
// ignores case, where the OS takes the new name for an existing file.
FileError renameCaseOnly(const std::wstring& from, const std::wstring& to) {
    const std::wstring passing = asidePath(to);
    if (!MoveFileExW(from.c_str(), passing.c_str(), 0)) {
        return lastError();
    }
    if (!MoveFileExW(passing.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        MoveFileExW(passing.c_str(), from.c_str(), 0);
        return errorFromCode(error);
    }
    return FileError::None;
}

}  // namespace

OsFile::~OsFile() {
    if (handle_ != NoHandle) {
        CloseHandle(handleOf(handle_));
    }
}

OsFile::OsFile(OsFile&& other) noexcept : handle_(std::exchange(other.handle_, NoHandle)) {}

OsFile& OsFile::operator=(OsFile&& other) noexcept {
    if (this != &other) {
        if (handle_ != NoHandle) {
            CloseHandle(handleOf(handle_));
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
    OVERLAPPED position = at(offset);
    DWORD got = 0;
    if (!ReadFile(handleOf(handle_), buffer, static_cast<DWORD>(std::min(count, PieceBytes)), &got,
                  &position)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) {
            return std::size_t{0};
        }
        return errorFromCode(error);
    }
    return std::size_t{got};
}

FileError OsFile::writeAt(std::int64_t offset, std::string_view bytes) const {
    std::size_t allowed = bytes.size();
    const FileError injected = injectedFault(testing::Call::Write, allowed);
    if (injected != FileError::None) {
        // The part that gets through, as a write cut short by the system.
        static_cast<void>(
            writeAll(handleOf(handle_), offset, bytes.substr(0, std::min(allowed, bytes.size()))));
        return injected;
    }
    return writeAll(handleOf(handle_), offset, bytes);
}

std::optional<std::int64_t> OsFile::length() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(handle_), &size)) {
        return std::nullopt;
    }
    return size.QuadPart;
}

std::optional<FileIdentity> OsFile::identity() const {
    return identityOf(handleOf(handle_));
}

bool OsFile::truncate(std::int64_t length) const {
    if (injectedFault(testing::Call::Truncate) != FileError::None) {
        return false;
    }
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = length;
    return SetFileInformationByHandle(handleOf(handle_), FileEndOfFileInfo, &end, sizeof end);
}

FileError OsFile::flush() const {
    if (const FileError injected = injectedFault(testing::Call::Flush);
        injected != FileError::None) {
        return injected;
    }
    return FlushFileBuffers(handleOf(handle_)) ? FileError::None : lastError();
}

void OsFile::startWriting() const {}

FileError OsFile::takeNewFilePermissions() const {
    return FileError::None;  // it has its folder's access already
}

FileError OsFile::adoptPermissions(const OsFile& other) const {
    FILE_BASIC_INFO theirs{};
    FILE_BASIC_INFO ours{};
    if (!GetFileInformationByHandleEx(handleOf(other.handle_), FileBasicInfo, &theirs,
                                      sizeof theirs) ||
        !GetFileInformationByHandleEx(handleOf(handle_), FileBasicInfo, &ours, sizeof ours)) {
        return lastError();
    }
    // Windows keeps no owner or mode bits with a file as POSIX does; what a
    // user sets is the read-only attribute.
    DWORD attributes = (ours.FileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) |
                       (theirs.FileAttributes & FILE_ATTRIBUTE_READONLY);
    if (attributes == ours.FileAttributes) {
        return FileError::None;
    }
    FILE_BASIC_INFO changed{};  // times left at zero stay as they are
    changed.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return SetFileInformationByHandle(handleOf(handle_), FileBasicInfo, &changed, sizeof changed)
               ? FileError::None
               : lastError();
}

FileError OsFile::tryLock() const {
    if (const FileError injected = injectedFault(testing::Call::Lock);
        injected != FileError::None) {
        return injected;
    }
    OVERLAPPED position = at(LockOffset);
    if (LockFileEx(handleOf(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &position)) {
        return FileError::None;
    }
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? FileError::Busy
                                                                      : errorFromCode(error);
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
    // A folder cannot be opened as a file on Windows, but only says "access
    // denied"; a book is never a folder.
    if (const auto attributes = attributesOf(*native);
        attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return {std::nullopt, FileError::IsFolder};
    }
    DWORD desired = 0;
    switch (access) {
        case Access::ReadOnly:
            desired = GENERIC_READ;
            break;
        case Access::WriteOnly:
            desired = GENERIC_WRITE;
            break;
        case Access::ReadWrite:
            desired = GENERIC_READ | GENERIC_WRITE;
            break;
    }
    DWORD disposition = OPEN_EXISTING;
    switch (creation) {
        case Creation::MustExist:
            disposition = OPEN_EXISTING;
            break;
        case Creation::CreateOrTruncate:
            disposition = CREATE_ALWAYS;
            break;
        case Creation::CreateOrKeep:
            disposition = OPEN_ALWAYS;
            break;
        case Creation::CreateNew:
        case Creation::CreateNewPrivate:
            disposition = CREATE_NEW;
            break;
    }
    const HANDLE handle = CreateFileW(native->c_str(), desired, ShareAll, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {std::nullopt, lastError()};
    }
    OsFile file(reinterpret_cast<OsFile::NativeHandle>(handle));
    // A device (CON, a pipe, a serial port) is no book.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return {std::nullopt, FileError::NotAFile};
    }
    return {std::move(file), FileError::None};
}

FileError renameNoReplace(const ByteText& from, const ByteText& to) {
    const auto source = nativePath(from);
    const auto target = nativePath(to);
    if (const FileError refused = refusedBefore(testing::Call::Rename, source, target);
        refused != FileError::None) {
        return refused;
    }
    // The target may be the source itself: under its own path it already
    // has that path; under another spelling of its name, on a file system
    // that ignores case, it takes that spelling, which a plain move may
    // leave as it was.
    // A symbolic link to it is another file, which the move must not replace.
    const auto sourceIdentity = identityAt(*source, true);
    if (sourceIdentity && sourceIdentity == identityAt(*target, true)) {
        if (*source == *target) {
            return FileError::None;
        }
        // Another name of the same file (a hard link) is a name taken.
        return entryNamedExactly(*target) ? FileError::AlreadyExists
                                          : renameCaseOnly(*source, *target);
    }
    return MoveFileExW(source->c_str(), target->c_str(), MOVEFILE_WRITE_THROUGH) ? FileError::None
                                                                                 : lastError();
}

FileError renameReplacing(const ByteText& from, const ByteText& to) {
    const auto source = nativePath(from);
    const auto target = nativePath(to);
    if (const FileError refused = refusedBefore(testing::Call::Rename, source, target);
        refused != FileError::None) {
        return refused;
    }
    using namespace std::chrono_literals;
    constexpr int Attempts = 10;
    auto pause = 25ms;
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(source->c_str(), target->c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return FileError::None;
        }
        const DWORD error = GetLastError();
        if (!refusedWhileOpen(error)) {
            return errorFromCode(error);
        }
        if (replaceByMovingAside(*source, *target)) {
            return FileError::None;
        }
        // Another program holds the target and lets no one delete it:
        // often a virus scanner or an indexer, for a moment.
        if (attempt + 1 == Attempts) {
            return FileError::AccessDenied;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, 200ms);
    }
}

FileError removeFile(const ByteText& path) {
    const auto native = nativePath(path);
    if (const FileError refused = refusedBefore(testing::Call::Remove, native);
        refused != FileError::None) {
        return refused;
    }
    return DeleteFileW(native->c_str()) ? FileError::None : lastError();
}

std::optional<FileIdentity> fileIdentity(const ByteText& path) {
    const auto native = nativePath(path);
    return native ? identityAt(*native) : std::nullopt;
}

FileError flushTogether(const std::vector<const OsFile*>& files) {
    if (const FileError injected = injectedFault(testing::Call::Flush);
        injected != FileError::None) {
        return injected;
    }
    for (const OsFile* file : files) {
        if (const FileError flushed = file->flush(); flushed != FileError::None) {
            return flushed;
        }
    }
    return FileError::None;
}

FileError syncFolder(const ByteText&) {
    // Every rename was written through; only a test's fault is left to report.
    return injectedFault(testing::Call::SyncFolder);
}

bool folderKeepsEntries(const ByteText&) {
    return false;  // no such folders
}

bool isPlainFile(const ByteText& path) {
    const auto native = nativePath(path);
    const auto attributes = native ? attributesOf(*native) : std::nullopt;
    return attributes && !(*attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                          FILE_ATTRIBUTE_DEVICE));
}

bool isFolder(const ByteText& path) {
    const auto native = nativePath(path);
    const auto attributes = native ? attributesOf(*native) : std::nullopt;
    return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<ByteText> linkTarget(const ByteText& path, FileError& why) {
    why = FileError::None;
    const auto native = nativePath(path);
    const auto attributes = native ? attributesOf(*native) : std::nullopt;
    if (!attributes || !(*attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return path;
    }
    const QueryHandle file(*native);  // follows the link
    if (file.handle == INVALID_HANDLE_VALUE) {
        why = lastError();
        return std::nullopt;
    }
    std::wstring final(MAX_PATH, L'\0');
    while (true) {
        const DWORD got = GetFinalPathNameByHandleW(
            file.handle, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
        if (got == 0) {
            why = lastError();
            return std::nullopt;
        }
        if (got < final.size()) {
            final.resize(got);
            break;
        }
        final.resize(got + 1);
    }
    // A file whose name the code page cannot hold is never written through
    // the link's own name: that would put a copy in the link's place.
    auto target = codePagePath(shownPath(final));
    if (!target) {
        why = FileError::BadName;
    }
    return target;
}

std::vector<ByteText> folderEntries(const ByteText& folder, std::string_view prefix) {
    std::vector<ByteText> names;
    const auto native = nativePath(folder.empty() ? ByteText(".") : folder);
    if (!native) {
        return names;
    }
    std::wstring pattern = *native;
    if (!pattern.empty() && pattern.back() != L'\\') {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                         FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if (auto name = codePagePath(found.cFileName); name && name->bytes().starts_with(prefix)) {
            names.push_back(std::move(*name));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

}  // namespace juanzhi::platform
