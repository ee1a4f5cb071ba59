/*
 * Renders a Problem as the sentence a user reads, and turns OS file errors into Problems.
 * problemText first handles the kinds that carry encodings (uncertain, notTold, firstLineIn, and
 * NotConvertible with an Into), building their sentences from encodingLabel and rivalLabel. Every
 * other problem takes its fixed sentence from reasonText, followed by the system's words when the
 * reason does not already say everything. readProblem, writeProblem and renameProblem share
 * commonReason for the error kinds that mean the same in every operation, and otherwise fall back
 * to the operation's own reason.
 */
#include "books/failure.h"

#include "books/encoding_labels.h"

namespace juanzhi {

using platform::FileError;

namespace {

// Gives one fixed sentence per reason, with no system words and no encodings.
std::string_view reasonText(Problem::Reason reason) {
    using Reason = Problem::Reason;
    switch (reason) {
        case Reason::NotFound:
            return "文件不存在";
        case Reason::NoAccess:
            return "没有权限，或文件正被其他程序使用";
        case Reason::CannotRead:
            return "无法读取文件";
        case Reason::NoTitle:
            return "第一行中找不到书名";
        case Reason::NameTaken:
            return "已有同名文件";
        case Reason::BadName:
            return "文件名无效或太长";
        case Reason::DiskFull:
            return "磁盘空间不足";
        case Reason::TooLarge:
            return "文件超过了文件系统允许的大小";
        case Reason::CannotWrite:
            return "无法写入文件";
        case Reason::CannotRename:
            return "无法改名";
        case Reason::PieceWouldBeBook:
            return "分割出的文件会覆盖原书，未分割";
        case Reason::NotPlainText:
            return "文件中有空字节等非文本内容，未改动";
        case Reason::TextNotSavable:
            return "输入的文字中有无法保存的字符，未改动";
        case Reason::InUse:
            return "文件正被另一个任务改动，未改动";
        case Reason::IsFolder:
            return "这是文件夹，不是文件";
        case Reason::NotAFile:
            return "这不是普通文件";
        case Reason::OutOfMemory:
            return "内存不足";
        case Reason::UnknownEncoding:
            return "编码无法识别（不是文本，或是 UTF-32、损坏的 UTF-16），未改动";
        case Reason::MixedEncoding:
            return "书中有不合其编码的字节（编码混杂或已损坏），未改动";
        case Reason::TextNotInEncoding:
            return "输入的文字无法用这本书的编码表示，未改动";
        case Reason::NotConvertible:
            return "书中有目标编码无法表示的字符，无法无损转换";
        case Reason::NotDurable:
            return "已写好，但无法确认已存到磁盘上，断电后可能丢失";
        case Reason::DamagedUtf8:
            return "UTF-8 文本已损坏（有不合 UTF-8 的字节），未改动";
        case Reason::NotChinese:
            return "不是中文编码的文本（像是日文、韩文或西文），未改动";
        case Reason::EncodingUnclear:
            return "文字太少，看不出编码，未改动";
        case Reason::CutAtEnd:
            return "书的最后一个字的字节不全（文件可能被截断），在其后写入会损坏文字，未改动";
        case Reason::BadPattern:
            return "标题规则（正则表达式）有误，未分割";
        case Reason::SlowPattern:
            return "标题规则（正则表达式）太慢，在书中多行上回溯太多，已停止，未分割";
        case Reason::EncodingUncertain:
            return "编码不确定，未改动；请指明编码";
        case Reason::BreaksCharacters:
            return "改动会拆开或拼合书中的字，未改动";
        case Reason::OtherNameKeepsOld:
            return "与前面列出的书是同一个文件的另一个名字（硬链接），只按前一个名字处理；"
                   "改动后这个名字仍是原来的内容";
        case Reason::KeptFolder:
            return "文件夹只许添加文件，不许改名或删除（如 chattr +a），书无法在其中替换，未改动";
        case Reason::PieceExists:
            return "已有同名的文件，未分割";
        case Reason::FirstLineIsText:
            return "第一行像正文，不像书名";
        case Reason::NotToldEncoding:
            return "书的编码与指定的不符，未改动";
        case Reason::TitleInOtherCode:
            return "第一行与全书的编码不同，未改动；请指明编码";
    }
    // Reached only for a value outside the enumerators.
    return "未知错误";
}

}  // namespace

std::string problemText(Problem problem) {
    // Since == compares reasons alone, this tests only for EncodingUncertain; the encodings shown
    // come from `problem` itself, not from the empty arguments.
    if (problem == Problem::uncertain({}, Rival::None)) {
        // UTF-16 against UTF-16: the other byte order (behind the mark, if
        // the book has one, of the first).
        const Charset likely = problem.likely().charset;
        // For example, a likely UTF-16LE book with a mark whose rival is Utf16 is named against
        // "UTF-16BE", the other byte order with the same mark; any other rival is named by
        // rivalLabel.
        const bool wide = likely == Charset::Utf16Le || likely == Charset::Utf16Be;
        const std::string other =
            wide && problem.other() == Rival::Utf16
                ? std::string(encodingLabel(
                      {likely == Charset::Utf16Le ? Charset::Utf16Be : Charset::Utf16Le,
                       problem.likely().byteOrderMark}))
                : std::string(rivalLabel(problem.other()));
        return std::string("编码不确定（像 ")
            .append(encodingLabel(problem.likely()))
            .append("，也可能是 ")
            .append(other)
            .append("），未改动；请指明编码");
    }
    // This matches any NotToldEncoding; likely() is the encoding found and told() is the one the
    // user named.
    if (problem == Problem::notTold({}, {})) {
        return std::string("书的编码是 ")
            .append(encodingLabel(problem.likely()))
            .append("，不是指定的 ")
            .append(encodingLabel(problem.told()))
            .append("，未改动");
    }
    // This matches any TitleInOtherCode; likely() is the first line's encoding and told() is the
    // book's.
    if (problem == Problem::firstLineIn({}, {})) {
        return std::string("第一行像是 ")
            .append(encodingLabel(problem.likely()))
            .append(" 写的，全书却是 ")
            .append(encodingLabel(problem.told()))
            .append("，未改动；请指明编码");
    }
    // Only a problem made by notConvertibleInto has an Into other than Unsaid, and its told() is
    // the output encoding; a plain NotConvertible falls through to reasonText.
    if (problem == Problem::NotConvertible && problem.into() != Problem::Into::Unsaid) {
        const std::string into(encodingLabel(problem.told()));
        std::string text = "书中有 " + into + " 无法表示的字符，无法合并：合并后的文件用";
        // FirstBooks advises moving a book that can hold the text to the front; Asked advises
        // naming an encoding such as UTF-8.
        if (problem.into() == Problem::Into::FirstBooks) {
            return text + "第一本书的编码 " + into +
                   "。可把 UTF-8 等能表示这些字的书移到最前，或先把第一本书转换为 UTF-8 再合并";
        }
        return text + "指定的编码 " + into + "。可指定 UTF-8 之类能表示全部文字的编码";
    }
    std::string text(reasonText(problem.reason()));
    // Where the reason says all there is, the system's words would repeat it.
    const bool saysAll = problem == Problem::NotFound || problem == Problem::NameTaken ||
                         problem == Problem::IsFolder;
    // When the words come out empty, nothing is appended, so the text ends without brackets.
    const std::string words = saysAll ? std::string() : platform::systemWords(problem.systemCode());
    if (!words.empty()) {
        text += "（" + words + "）";
    }
    return text;
}

namespace {

// The kinds that mean the same whatever was being done; nothing otherwise.
std::optional<Problem::Reason> commonReason(FileError::Kind kind) {
    using Kind = FileError::Kind;
    using Reason = Problem::Reason;
    switch (kind) {
        case Kind::NotFound:
            return Reason::NotFound;
        case Kind::AccessDenied:
            return Reason::NoAccess;
        case Kind::BadName:
            return Reason::BadName;
        case Kind::DiskFull:
            return Reason::DiskFull;
        case Kind::TooLarge:
            return Reason::TooLarge;
        case Kind::Busy:
            return Reason::InUse;
        case Kind::IsFolder:
            return Reason::IsFolder;
        case Kind::NotAFile:
            return Reason::NotAFile;
        case Kind::NotDurable:
            return Reason::NotDurable;
        case Kind::KeptFolder:
            return Reason::KeptFolder;
        // Every other kind returns nothing, so that problemOf uses the reason of the operation
        // being done.
        default:
            return std::nullopt;
    }
}

Problem problemOf(FileError error, Problem::Reason otherwise) {
    // For example, a DiskFull error while writing gives DiskFull with the system's code, and an
    // unlisted kind while reading gives CannotRead, also with the code.
    return Problem(commonReason(error.kind()).value_or(otherwise), error.systemCode());
}

}  // namespace

Problem readProblem(FileError error) {
    return problemOf(error, Problem::Reason::CannotRead);
}

Problem writeProblem(FileError error) {
    return problemOf(error, Problem::Reason::CannotWrite);
}

Problem renameProblem(FileError error) {
    // Checked before commonReason; the result is the constant NameTaken, which has system code 0.
    if (error == FileError::AlreadyExists) {
        return Problem::NameTaken;
    }
    return problemOf(error, Problem::Reason::CannotRename);
}

}  // namespace juanzhi
