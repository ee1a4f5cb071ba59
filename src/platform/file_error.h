#pragma once

#include <string>

namespace juanzhi::platform {

// Why an OS call failed: the kind a reader can act on, and the system's own
// code for it, so that the reader can also be told the system's own words.
// Two errors are equal when their kinds are: the code only explains.
class [[nodiscard]] FileError {
  public:
    enum class Kind : unsigned char {
        None,
        NotFound,       // no such file or folder
        AlreadyExists,  // the target of a rename exists
        AccessDenied,   // no permission, read-only, or locked by another program
        IsFolder,       // the path names a folder
        NotAFile,       // the path names a pipe, a device or a socket
        BadName,        // a name the OS or the code page cannot hold
        DiskFull,       // no room left, or the user's quota is used up
        TooLarge,       // the file would pass the largest size allowed it
        Busy,           // another writer (another run of this program) holds it
        NotDurable,     // in place, but its folder could not be synced: a power cut may undo it
        KeptFolder,     // a folder whose files may be made but not renamed or removed
        Other,
    };

    static const FileError None;
    static const FileError NotFound;
    static const FileError AlreadyExists;
    static const FileError AccessDenied;
    static const FileError IsFolder;
    static const FileError NotAFile;
    static const FileError BadName;
    static const FileError DiskFull;
    static const FileError TooLarge;
    static const FileError Busy;
    static const FileError NotDurable;
    static const FileError KeptFolder;
    static const FileError Other;

    constexpr FileError() = default;
    // `systemCode`: errno on POSIX, GetLastError() on Windows; 0 where the
    // program itself, not the system, refused.
    constexpr FileError(Kind kind, int systemCode) : kind_(kind), systemCode_(systemCode) {}

    constexpr Kind kind() const { return kind_; }
    constexpr int systemCode() const { return systemCode_; }

    friend constexpr bool operator==(FileError a, FileError b) { return a.kind_ == b.kind_; }

  private:
    constexpr explicit FileError(Kind kind) : kind_(kind) {}

    Kind kind_ = Kind::None;
    int systemCode_ = 0;
};

inline constexpr FileError FileError::None{Kind::None};
inline constexpr FileError FileError::NotFound{Kind::NotFound};
inline constexpr FileError FileError::AlreadyExists{Kind::AlreadyExists};
inline constexpr FileError FileError::AccessDenied{Kind::AccessDenied};
inline constexpr FileError FileError::IsFolder{Kind::IsFolder};
inline constexpr FileError FileError::NotAFile{Kind::NotAFile};
inline constexpr FileError FileError::BadName{Kind::BadName};
inline constexpr FileError FileError::DiskFull{Kind::DiskFull};
inline constexpr FileError FileError::TooLarge{Kind::TooLarge};
inline constexpr FileError FileError::Busy{Kind::Busy};
inline constexpr FileError FileError::NotDurable{Kind::NotDurable};
inline constexpr FileError FileError::KeptFolder{Kind::KeptFolder};
inline constexpr FileError FileError::Other{Kind::Other};

// The system's own words for `systemCode`, as UTF-8 without a full stop at
// the end, in the user's language where the system has it; the empty text
// for 0 or a code the system does not know.
std::string systemWords(int systemCode);

}  // namespace juanzhi::platform
