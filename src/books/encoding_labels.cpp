/*
 * Turns encodings, detection certainties, reasons a file reads as no text, and rival readings into
 * the Chinese labels (as UTF-8) that a user sees. Each function switches over every enumerator,
 * and the return after the switch catches only a value outside them.
 */
#include "books/encoding_labels.h"

namespace juanzhi {

std::string_view encodingLabel(Encoding encoding) {
    switch (encoding.charset) {
        case Charset::Gbk:
            // A GBK book cannot carry a mark: its mark makes it GB18030.
            return encoding.byteOrderMark ? "GB18030（带 BOM）" : "GBK";
        case Charset::Gb18030:
            // With a mark this gives the same label as a marked GBK book, so the two cannot be
            // told apart by their labels.
            return encoding.byteOrderMark ? "GB18030（带 BOM）" : "GB18030";
        case Charset::Big5:
            return "Big5";
        case Charset::Utf8:
            return encoding.byteOrderMark ? "UTF-8（带 BOM）" : "UTF-8";
        case Charset::Utf16Le:
            // For UTF-16 the label notes a missing mark, the reverse of UTF-8, where the label
            // notes a present one.
            return encoding.byteOrderMark ? "UTF-16LE" : "UTF-16LE（无 BOM）";
        case Charset::Utf16Be:
            return encoding.byteOrderMark ? "UTF-16BE" : "UTF-16BE（无 BOM）";
    }
    // A charset value outside the enumerators is labelled as GBK.
    return "GBK";
}

std::string_view certaintyLabel(Certainty certainty) {
    switch (certainty) {
        case Certainty::Marked:
            return "确定（有字节顺序标记）";
        case Certainty::Sure:
            return "确定";
        case Certainty::Likely:
            return "很可能";
        case Certainty::Assumed:
            return "默认（看不出别的编码）";
        case Certainty::Unsure:
            return "不确定";
    }
    return {};
}

std::string_view unreadableLabel(Unreadable unreadable) {
    switch (unreadable) {
        case Unreadable::None:
            // None gives an empty view, so an empty label means the file is readable.
            return {};
        case Unreadable::Binary:
            return "编码无法识别：不是文本";
        case Unreadable::Utf32:
            return "编码无法识别：UTF-32 文本不受支持";
        case Unreadable::DamagedUtf16:
            return "编码无法识别：UTF-16 文本已损坏";
        case Unreadable::DamagedUtf8:
            return "编码无法识别：UTF-8 文本已损坏";
        case Unreadable::NotChinese:
            return "编码无法识别：不是中文（像是日文、韩文或西文编码）";
        case Unreadable::Unknown:
            return "编码无法识别：文字太少，无法判断";
        case Unreadable::Mixed:
            return "编码无法识别：有不合中文编码的字节（编码混杂或已损坏）";
    }
    return {};
}

std::string_view rivalLabel(Rival rival) {
    switch (rival) {
        case Rival::None:
            return {};
        case Rival::Gbk:
            return "GBK";
        case Rival::Big5:
            return "Big5";
        case Rival::Utf8:
            return "UTF-8";
        case Rival::Utf16:
            return "UTF-16";
        case Rival::Korean:
            return "EUC-KR（韩文）";
        case Rival::Japanese:
            return "Shift-JIS 或 EUC-JP（日文）";
        case Rival::Western:
            return "Windows-1252（西文）";
        case Rival::Cyrillic:
            return "KOI8-R 或 Windows-1251（俄文）";
    }
    return {};
}

}  // namespace juanzhi
