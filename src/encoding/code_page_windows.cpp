// The code-page conversions through the OS's own tables.
#include <windows.h>

#include <string>
#include <string_view>

#include "encoding/code_page.h"

namespace juanzhi {

namespace {

// GB18030 reaches all of Unicode; a system without its table (Wine, for
// one) still has GBK, which holds every name a GBK book can give.
constexpr UINT Gb18030 = 54936;
constexpr UINT Gbk = 936;
constexpr UINT Big5 = 950;

// How the OS is asked to refuse what it cannot convert: some code pages
// take the flags that refuse invalid input, the others only say when a
// character was lost.
struct Rule {
    DWORD toUtf16Flags;
    DWORD fromUtf16Flags;
    bool checkLost;
};

Rule ruleOf(UINT codePage) {
    switch (codePage) {
        case CP_UTF8:
        case Gb18030:
            return {MB_ERR_INVALID_CHARS, WC_ERR_INVALID_CHARS, false};
        default:  // the double-byte pages: 936 (GBK), 950 (Big5)
            return {MB_ERR_INVALID_CHARS, WC_NO_BEST_FIT_CHARS, true};
    }
}

std::optional<std::wstring> toUtf16(UINT codePage, std::string_view bytes) {
    if (bytes.empty()) {
        return std::wstring();
    }
    if (bytes.size() > INT_MAX / 2) {
        return std::nullopt;
    }
    const DWORD flags = ruleOf(codePage).toUtf16Flags;
    const int inLength = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(codePage, flags, bytes.data(), inLength, nullptr, 0);
    if (needed <= 0) {
        return std::nullopt;
    }
    std::wstring units(static_cast<std::size_t>(needed), L'\0');
    if (MultiByteToWideChar(codePage, flags, bytes.data(), inLength, units.data(), needed) !=
        needed) {
        return std::nullopt;
    }
    return units;
}

std::optional<std::string> fromUtf16(UINT codePage, std::wstring_view units) {
    if (units.empty()) {
        return std::string();
    }
    if (units.size() > INT_MAX / 4) {
        return std::nullopt;
    }
    const Rule rule = ruleOf(codePage);
    const int inLength = static_cast<int>(units.size());
    BOOL lost = FALSE;
    BOOL* const lostFlag = rule.checkLost ? &lost : nullptr;
    const int needed = WideCharToMultiByte(codePage, rule.fromUtf16Flags, units.data(), inLength,
                                           nullptr, 0, nullptr, lostFlag);
    if (needed <= 0 || lost) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(needed), '\0');
    if (WideCharToMultiByte(codePage, rule.fromUtf16Flags, units.data(), inLength, bytes.data(),
                            needed, nullptr, lostFlag) != needed ||
        lost) {
        return std::nullopt;
    }
    return bytes;
}

// Windows' table for 936 reads the byte 80 as "€", which GB18030 and GBK
// proper leave without a character; in its place the byte is refused, so
// that a name converts alike on every system.
bool holdsLoneEuroByte(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == 0x80) {
            return true;
        }
        at += byte > 0x80 ? 2 : 1;
    }
    return false;
}

UINT bookCodePage() {
    static const UINT codePage = [] {
        wchar_t unit = 0;
        // A code page the system lacks converts nothing, not even "a".
        return MultiByteToWideChar(Gb18030, MB_ERR_INVALID_CHARS, "a", 1, &unit, 1) == 1 ? Gb18030
                                                                                         : Gbk;
    }();
    return codePage;
}

std::wstring_view wide(std::u16string_view units) {
    return {reinterpret_cast<const wchar_t*>(units.data()), units.size()};
}

std::u16string narrowUnits(const std::wstring& units) {
    return {units.begin(), units.end()};
}

std::optional<std::wstring> bookToUtf16(std::string_view bytes) {
    if (bookCodePage() == Gbk && holdsLoneEuroByte(bytes)) {
        return std::nullopt;
    }
    return toUtf16(bookCodePage(), bytes);
}

std::optional<ByteText> bookFromUtf16(std::wstring_view units) {
    auto bytes = fromUtf16(bookCodePage(), units);
    if (!bytes || (bookCodePage() == Gbk && holdsLoneEuroByte(*bytes))) {
        return std::nullopt;
    }
    return ByteText::fromBuffer(std::move(*bytes));
}

}  // namespace

std::optional<std::string> codePageToUtf8(const ByteText& text) {
    const auto units = bookToUtf16(text.bytes());
    return units ? fromUtf16(CP_UTF8, *units) : std::nullopt;
}

std::optional<ByteText> utf8ToCodePage(std::string_view utf8) {
    if (utf8.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const auto units = toUtf16(CP_UTF8, utf8);
    return units ? bookFromUtf16(*units) : std::nullopt;
}

std::optional<std::u16string> codePageToUtf16(const ByteText& text) {
    const auto units = bookToUtf16(text.bytes());
    return units ? std::optional(narrowUnits(*units)) : std::nullopt;
}

std::optional<ByteText> utf16ToCodePage(std::u16string_view utf16) {
    if (utf16.find(u'\0') != std::u16string_view::npos) {
        return std::nullopt;
    }
    return bookFromUtf16(wide(utf16));
}

std::optional<std::u16string> legacyToUtf16(LegacyCodePage codePage, std::string_view bytes) {
    const auto units = codePage == LegacyCodePage::Big5 ? toUtf16(Big5, bytes) : bookToUtf16(bytes);
    return units ? std::optional(narrowUnits(*units)) : std::nullopt;
}

std::optional<std::string> utf16ToLegacy(LegacyCodePage codePage, std::u16string_view utf16) {
    if (codePage == LegacyCodePage::Big5) {
        return fromUtf16(Big5, wide(utf16));
    }
    auto bytes = fromUtf16(bookCodePage(), wide(utf16));
    if (!bytes || (bookCodePage() == Gbk && holdsLoneEuroByte(*bytes))) {
        return std::nullopt;
    }
    return bytes;
}

bool codePageReachesAllOfUnicode() {
    return bookCodePage() == Gb18030;
}

}  // namespace juanzhi
