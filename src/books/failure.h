#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "encoding/encoding.h"
#include "encoding/encoding_detector.h"
#include "platform/platform.h"
#include "text/byte_text.h"

namespace juanzhi {

// Why a book (or a file made from it) could not be handled, in the few kinds
// a reader can act on, with the system's own code where the system refused.
// Two problems are equal when their reasons are.
class [[nodiscard]] Problem {
  public:
    enum class Reason : unsigned char {
        NotFound,           // the file is gone
        NoAccess,           // no permission, or another program holds it
        CannotRead,         // any other read failure
        NoTitle,            // the first line gives no title
        NameTaken,          // a file with the new name exists
        BadName,            // a name the file system cannot hold
        DiskFull,           // no room left
        TooLarge,           // a file would pass the largest size its file system allows
        CannotWrite,        // any other write failure
        CannotRename,       // any other rename failure
        PieceWouldBeBook,   // a split piece would overwrite the book being split
        NotPlainText,       // NUL or end-of-text bytes inside: no plain text
        TextNotSavable,     // a typed text the code page cannot hold
        InUse,              // another run of this program is changing it
        IsFolder,           // a folder was given where a book belongs
        NotAFile,           // a pipe, device or socket was given where a book belongs
        OutOfMemory,        // the job needed more memory than there was
        UnknownEncoding,    // binary data, UTF-32 or damaged UTF-16: no book's encoding
        MixedEncoding,      // bytes that do not fit the encoding the rest of the book is in
        TextNotInEncoding,  // a typed text the book's encoding cannot hold
        NotConvertible,     // a book whose text the wanted encoding cannot hold
        NotDurable,         // changed, but the change may not last a power cut
        DamagedUtf8,        // UTF-8 but for a few bytes that break it
        NotChinese,         // Japanese, Korean or Western text in its own code page
        EncodingUnclear,    // too short to tell its encoding, and odd as GBK
        CutAtEnd,           // the text ends inside a character, and a job would write after it
        BadPattern,         // the user's heading pattern does not compile
        SlowPattern,        // the user's heading pattern backtracks without end on the book
        EncodingUncertain,  // the encoding found could as well be another: see `uncertain`
        BreaksCharacters,   // a change would split a character of the book or join two
        NotToldEncoding,    // the bytes rule out the encoding named: see `notTold`
        FirstLineIsText,    // the first line reads as a sentence of the text, not a title
        PieceExists,        // a split's piece would replace a file of its name
        OtherNameKeepsOld,  // a hard link of a book listed before: it keeps the old text
        KeptFolder,         // its folder lets files be made but not renamed or removed
        TitleInOtherCode,   // the first line reads as the other Chinese code page: `firstLineIn`
    };

    static const Problem NotFound;
    static const Problem NoAccess;
    static const Problem CannotRead;
    static const Problem NoTitle;
    static const Problem NameTaken;
    static const Problem BadName;
    static const Problem DiskFull;
    static const Problem TooLarge;
    static const Problem CannotWrite;
    static const Problem CannotRename;
    static const Problem PieceWouldBeBook;
    static const Problem NotPlainText;
    static const Problem TextNotSavable;
    static const Problem InUse;
    static const Problem IsFolder;
    static const Problem NotAFile;
    static const Problem OutOfMemory;
    static const Problem UnknownEncoding;
    static const Problem MixedEncoding;
    static const Problem TextNotInEncoding;
    static const Problem NotConvertible;
    static const Problem NotDurable;
    static const Problem DamagedUtf8;
    static const Problem NotChinese;
    static const Problem EncodingUnclear;
    static const Problem CutAtEnd;
    static const Problem BadPattern;
    static const Problem SlowPattern;
    static const Problem BreaksCharacters;
    static const Problem FirstLineIsText;
    static const Problem PieceExists;
    static const Problem OtherNameKeepsOld;
    static const Problem KeptFolder;

    constexpr Problem(Reason reason, int systemCode) : reason_(reason), systemCode_(systemCode) {}

    // A book whose bytes read best as `likely`, and nearly as well as
    // `other`: no job may guess which.
    static constexpr Problem uncertain(Encoding likely, Rival other) {
        Problem problem(Reason::EncodingUncertain);
        problem.likely_ = likely;
        problem.other_ = other;
        return problem;
    }
    // A book whose bytes can only be `found`, where the user named `told`.
    static constexpr Problem notTold(Encoding found, Encoding told) {
        Problem problem(Reason::NotToldEncoding);
        problem.likely_ = found;
        problem.told_ = told;
        return problem;
    }
    constexpr Encoding told() const { return told_; }
    // A book in `book` whose first line reads clearly as `line` on its own.
    static constexpr Problem firstLineIn(Encoding line, Encoding book) {
        Problem problem(Reason::TitleInOtherCode);
        problem.likely_ = line;
        problem.told_ = book;
        return problem;
    }

    // A book a merge cannot put into the output's encoding `into`: the
    // first book's, or the one the user asked for.
    enum class Into : unsigned char { Unsaid, FirstBooks, Asked };
    static constexpr Problem notConvertibleInto(Encoding into, Into whose) {
        Problem problem(Reason::NotConvertible);
        problem.told_ = into;
        problem.into_ = whose;
        return problem;
    }
    constexpr Into into() const { return into_; }
    // For EncodingUncertain: the two readings; for NotToldEncoding, the
    // first is the one found.
    constexpr Encoding likely() const { return likely_; }
    constexpr Rival other() const { return other_; }

    constexpr Reason reason() const { return reason_; }
    // The code of the OS refusal behind it; 0 when there was none.
    constexpr int systemCode() const { return systemCode_; }

    friend constexpr bool operator==(Problem a, Problem b) { return a.reason_ == b.reason_; }

  private:
    constexpr explicit Problem(Reason reason) : reason_(reason) {}

    Reason reason_;
    int systemCode_ = 0;
    Encoding likely_;
    Rival other_ = Rival::None;
    Encoding told_;
    Into into_ = Into::Unsaid;
};

inline constexpr Problem Problem::NotFound{Reason::NotFound};
inline constexpr Problem Problem::NoAccess{Reason::NoAccess};
inline constexpr Problem Problem::CannotRead{Reason::CannotRead};
inline constexpr Problem Problem::NoTitle{Reason::NoTitle};
inline constexpr Problem Problem::NameTaken{Reason::NameTaken};
inline constexpr Problem Problem::BadName{Reason::BadName};
inline constexpr Problem Problem::DiskFull{Reason::DiskFull};
inline constexpr Problem Problem::TooLarge{Reason::TooLarge};
inline constexpr Problem Problem::CannotWrite{Reason::CannotWrite};
inline constexpr Problem Problem::CannotRename{Reason::CannotRename};
inline constexpr Problem Problem::PieceWouldBeBook{Reason::PieceWouldBeBook};
inline constexpr Problem Problem::NotPlainText{Reason::NotPlainText};
inline constexpr Problem Problem::TextNotSavable{Reason::TextNotSavable};
inline constexpr Problem Problem::InUse{Reason::InUse};
inline constexpr Problem Problem::IsFolder{Reason::IsFolder};
inline constexpr Problem Problem::NotAFile{Reason::NotAFile};
inline constexpr Problem Problem::OutOfMemory{Reason::OutOfMemory};
inline constexpr Problem Problem::UnknownEncoding{Reason::UnknownEncoding};
inline constexpr Problem Problem::MixedEncoding{Reason::MixedEncoding};
inline constexpr Problem Problem::TextNotInEncoding{Reason::TextNotInEncoding};
inline constexpr Problem Problem::NotConvertible{Reason::NotConvertible};
inline constexpr Problem Problem::NotDurable{Reason::NotDurable};
inline constexpr Problem Problem::DamagedUtf8{Reason::DamagedUtf8};
inline constexpr Problem Problem::NotChinese{Reason::NotChinese};
inline constexpr Problem Problem::EncodingUnclear{Reason::EncodingUnclear};
inline constexpr Problem Problem::CutAtEnd{Reason::CutAtEnd};
inline constexpr Problem Problem::BadPattern{Reason::BadPattern};
inline constexpr Problem Problem::SlowPattern{Reason::SlowPattern};
inline constexpr Problem Problem::BreaksCharacters{Reason::BreaksCharacters};
inline constexpr Problem Problem::FirstLineIsText{Reason::FirstLineIsText};
inline constexpr Problem Problem::PieceExists{Reason::PieceExists};
inline constexpr Problem Problem::OtherNameKeepsOld{Reason::OtherNameKeepsOld};
inline constexpr Problem Problem::KeptFolder{Reason::KeptFolder};

// One book or file that an operation could not handle.
struct Failure {
    ByteText path;
    Problem problem;

    friend bool operator==(const Failure&, const Failure&) = default;
};

// A short reason in plain Chinese, as UTF-8 for whichever front end shows
// it, followed by the system's own words in brackets where the system
// refused: "无法写入文件（Input/output error）".
std::string problemText(Problem problem);

// What an OS refusal means for a reader, by what was being done.
Problem readProblem(platform::FileError error);
Problem writeProblem(platform::FileError error);
Problem renameProblem(platform::FileError error);

}  // namespace juanzhi
