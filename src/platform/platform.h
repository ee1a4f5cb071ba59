#pragma once

// The one door to the operating system. Callers never see an OS call; each
// platform has its own implementation file of the same shape
// (platform_posix.cpp, and beside it one for Windows). Paths arrive as
// code-page text and are converted for the OS inside the implementation.
// This header holds the files; platform_process.h the process and its
// streams; platform_testing.h the hook by which tests inject faults.
//
// Where the systems differ, the contract below says so. On Windows:
// - "\\" separates folders ("/" is taken too); drive letters and UNC paths
//   work, and so do paths longer than MAX_PATH.
// - A file's identity is its volume's serial number and its file index.
// - Only the read-only attribute is carried over where permissions are
//   adopted, and a read-only file is not opened for writing.
// - A rename that replaces a file open in this program moves that file
//   aside first, so for a moment nothing bears the name. One refused because
//   another program holds the target without letting it be deleted (an
//   editor, a virus scanner for a moment) is retried for about a second,
//   then fails with AccessDenied, the target untouched.
// - Folders need no sync: a rename is written through at once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_error.h"
#include "text/byte_text.h"

namespace juanzhi::platform {

enum class Access { ReadOnly, WriteOnly, ReadWrite };

enum class Creation {
    MustExist,         // fails on a missing file
    CreateOrTruncate,  // a missing file is created, an existing one emptied
    CreateOrKeep,      // a missing file is created, an existing one kept
    CreateNew,         // fails with AlreadyExists on an existing file
    // As CreateNew, but open to its owner alone from its first byte (on
    // POSIX; Windows files take their folder's access), so that a copy of
    // a private book is never readable by others while it is written.
    CreateNewPrivate,
};

// What makes a file itself, whatever path or link names it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t node = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What a read got: the number of bytes read (0 at the end of the file), or
// the system's error. Read as an optional count.
class [[nodiscard]] ReadResult {
  public:
    constexpr ReadResult(std::size_t count) : count_(count) {}  // NOLINT: a count is a result
    constexpr ReadResult(FileError error) : error_(error) {}    // NOLINT: so is an error
    constexpr explicit operator bool() const { return error_ == FileError::None; }
    constexpr bool has_value() const { return error_ == FileError::None; }
    constexpr std::size_t operator*() const { return count_; }
    constexpr FileError error() const { return error_; }
    friend constexpr bool operator==(const ReadResult& result, std::size_t count) {
        return result.has_value() && result.count_ == count;
    }

  private:
    std::size_t count_ = 0;
    FileError error_ = FileError::None;
};

// An open file of the OS, closed when destroyed. Every read and write goes
// to the OS at once, at an explicit offset; nothing is buffered here.
class OsFile {
  public:
    using NativeHandle = std::intptr_t;

    OsFile() = default;
    explicit OsFile(NativeHandle handle) : handle_(handle) {}
    ~OsFile();
    OsFile(OsFile&& other) noexcept;
    OsFile& operator=(OsFile&& other) noexcept;
    OsFile(const OsFile&) = delete;
    OsFile& operator=(const OsFile&) = delete;

    // Up to `count` bytes at `offset`: the number read (0 at the end of the
    // file), or why the OS refused.
    ReadResult readAt(std::int64_t offset, char* buffer, std::size_t count) const;
    // All the bytes at `offset`, or why not; bytes written before a failure
    // stay in the file.
    FileError writeAt(std::int64_t offset, std::string_view bytes) const;
    // The file's length as it is now.
    [[nodiscard]] std::optional<std::int64_t> length() const;
    [[nodiscard]] std::optional<FileIdentity> identity() const;
    // Cuts or extends the file to `length` bytes.
    [[nodiscard]] bool truncate(std::int64_t length) const;
    // Returns once everything written has reached the disk.
    FileError flush() const;
    // Starts writing what was written to the disk, without waiting for it;
    // a later flush then waits less. Where the system cannot, nothing.
    void startWriting() const;
    // Gives this file the permissions (and, where allowed, the owner) of
    // `other`, so a file written to take its place is treated alike.
    FileError adoptPermissions(const OsFile& other) const;
    // Gives this file the permissions a new file of the user gets (on
    // POSIX, what the umask leaves of read and write for all).
    FileError takeNewFilePermissions() const;
    // Takes the writer's lock of the file without waiting: None, or Busy
    // while another handle holds it. The lock belongs to this handle alone
    // (closing another handle of the same file leaves it) and ends when the
    // handle is closed. Readers are never shut out by it.
    FileError tryLock() const;

  private:
    // Flushes many handles at once, in threads of its own.
    friend FileError flushTogether(const std::vector<const OsFile*>& files);

    static constexpr NativeHandle NoHandle = -1;
    NativeHandle handle_ = NoHandle;
};

struct [[nodiscard]] OpenResult {
    std::optional<OsFile> file;
    FileError error = FileError::None;
};

// Opens a file without shutting out any other reader or writer of it, nor
// a rename over it: a book is replaced while it is still open for reading.
// A path that names a folder, a pipe or a device is refused at once. A
// refused open creates nothing.
OpenResult openFile(const ByteText& path, Access access, Creation creation);

// Gives the file at `from` the path `to` in one step, never replacing an
// existing file; a file renamed onto its own path stays as it is, and
// another name of it (a hard link) counts as an existing file. On a file system that ignores letter
// case, a path that differs only in case names the same file: the file takes the new spelling.
// Where the file system can do this in no single step (a Samba share mounted through FUSE takes
// neither such a rename nor hard links), the new name is first claimed by an empty file and the
// rename replaces the claim: a crash between the two leaves that empty file under the new name.
FileError renameNoReplace(const ByteText& from, const ByteText& to);

// Gives the file at `from` the path `to` in one step; an existing file at
// `to` is replaced, so a reader sees either the old or the new file whole.
// A symbolic link at `to` is itself replaced, never the file it points to.
// The file at `from` may still be open through this program's handles.
FileError renameReplacing(const ByteText& from, const ByteText& to);

FileError removeFile(const ByteText& path);

// Returns once everything written to each of `files` has reached the disk,
// waiting once for the lot where the system allows it.
FileError flushTogether(const std::vector<const OsFile*>& files);

// Makes the latest renames into `folder` last through a power cut. (On
// systems that keep a name with its file there is nothing to do.)
FileError syncFolder(const ByteText& folder);

// The identity of the existing file at `path`, or nothing when there is none.
std::optional<FileIdentity> fileIdentity(const ByteText& path);

// Whether `path` names a folder (following links).
bool isFolder(const ByteText& path);

// Whether files may be made in `folder` but not renamed or removed (an
// append-only or immutable folder, as `chattr +a` makes it): a new file
// made there could neither take a book's place nor be cleared away.
bool folderKeepsEntries(const ByteText& folder);

// Whether `path` itself names a regular file: not a link, folder, pipe or
// device.
bool isPlainFile(const ByteText& path);

// The path of the file that `path` names once every symbolic link on the
// way is followed: where a change to the file itself must be written. The
// path as given when it names no link; nothing, and why, when it names a
// link whose file cannot be found or named.
std::optional<ByteText> linkTarget(const ByteText& path, FileError& why);

// The names (not paths) of the entries of `folder` that start with
// `prefix`; nothing when the folder cannot be read.
std::vector<ByteText> folderEntries(const ByteText& folder, std::string_view prefix);

}  // namespace juanzhi::platform
