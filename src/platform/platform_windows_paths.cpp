// Paths and text between the program's code page and Windows' UTF-16.
#include "platform/platform_windows_paths.h"

#include <algorithm>

#include "encoding/code_page.h"

namespace juanzhi::platform {

namespace {

bool startsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

constexpr std::wstring_view LongPrefix = L"\\\\?\\";
constexpr std::wstring_view LongUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view DevicePrefix = L"\\\\.\\";

// Paths this long need the \\?\ form, which takes no relative parts and no
// "/"; the full path is asked of the OS first.
constexpr std::size_t LongPathUnits = MAX_PATH - 12;

std::optional<std::wstring> fullPath(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return std::nullopt;
    }
    std::wstring full(needed, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (got == 0 || got >= needed) {
        return std::nullopt;
    }
    full.resize(got);
    return full;
}

}  // namespace

// The OS's form of a code-page path: UTF-16 with "\\" between folders, in
// the \\?\ form when it is too long for the plain one. That form never
// leaves this file.
std::optional<std::wstring> nativePath(const ByteText& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    const auto units = codePageToUtf16(path);
    if (!units) {
        return std::nullopt;
    }
    std::wstring wide(units->begin(), units->end());
    if (startsWith(wide, LongPrefix) || startsWith(wide, DevicePrefix)) {
        return wide;
    }
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    if (wide.size() < LongPathUnits && wide.find(L"\\") == std::wstring::npos) {
        return wide;  // a bare name in the working folder, whose path is short
    }
    auto full = fullPath(wide);
    if (!full || full->size() < LongPathUnits) {
        return wide;
    }
    if (startsWith(*full, L"\\\\")) {
        return std::wstring(LongUncPrefix) + full->substr(2);
    }
    return std::wstring(LongPrefix) + *full;
}

// A path from the OS as the user would write it: without the \\?\ form.
std::wstring shownPath(std::wstring path) {
    if (startsWith(path, LongUncPrefix)) {
        return L"\\\\" + path.substr(LongUncPrefix.size());
    }
    if (startsWith(path, LongPrefix)) {
        return path.substr(LongPrefix.size());
    }
    return path;
}

std::optional<ByteText> codePagePath(const std::wstring& units) {
    return utf16ToCodePage(std::u16string(units.begin(), units.end()));
}

std::string utf8Of(std::wstring_view units, bool& valid) {
    valid = true;
    if (units.empty()) {
        return {};
    }
    const int length = static_cast<int>(units.size());
    DWORD flags = WC_ERR_INVALID_CHARS;
    int needed =
        WideCharToMultiByte(CP_UTF8, flags, units.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        valid = false;
        flags = 0;
        needed =
            WideCharToMultiByte(CP_UTF8, flags, units.data(), length, nullptr, 0, nullptr, nullptr);
    }
    std::string bytes(static_cast<std::size_t>(std::max(needed, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, flags, units.data(), length, bytes.data(), needed, nullptr,
                        nullptr);
    return bytes;
}

}  // namespace juanzhi::platform
