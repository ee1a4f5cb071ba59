// The process and its surroundings on Windows: its program and arguments,
// its standard streams, and the system's own words for an error.
#include <windows.h>

#include <shellapi.h>  // needs windows.h first

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "encoding/code_page.h"
#include "platform/file_error.h"
#include "platform/platform_process.h"
#include "platform/platform_windows_paths.h"

namespace juanzhi::platform {

namespace {

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

}  // namespace

std::string systemWords(int systemCode) {
    if (systemCode == 0) {
        return {};
    }
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
        nullptr, static_cast<DWORD>(systemCode), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) {
        return {};
    }
    // Freed however this ends.
    const std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(text, &LocalFree);
    std::wstring_view units(text, length);
    // The system ends its sentences with a full stop and spaces, in either
    // script; the user's line puts the words in brackets instead.
    while (!units.empty() &&
           (units.back() == L' ' || units.back() == L'.' || units.back() == L'\r' ||
            units.back() == L'\n' || units.back() == L'\u3002')) {
        units.remove_suffix(1);
    }
    bool valid = true;
    return utf8Of(units, valid);
}

std::optional<ByteText> executablePath() {
    // Asked again with a larger buffer for as long as the path is cut.
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        const DWORD got =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got == 0) {
            return std::nullopt;
        }
        if (got < buffer.size()) {
            buffer.resize(got);
            return codePagePath(shownPath(buffer));
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool setWorkingDirectory(const ByteText& folder) {
    const auto native = nativePath(folder);
    return native && SetCurrentDirectoryW(native->c_str());
}

std::vector<std::string> commandLineArguments(int argc, char* argv[]) {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(
        CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
    if (!wide) {
        return {argv, argv + argc};
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        bool valid = true;
        std::string argument = utf8Of(wide.get()[i], valid);
        // A broken UTF-16 argument is passed on as broken UTF-8, so it is
        // refused as such rather than turned into another name.
        if (!valid) {
            argument += '\xFF';
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

bool standardErrorIsTerminal() {
    return isConsole(GetStdHandle(STD_ERROR_HANDLE));
}

bool writeToStandardStream(StandardStream stream, std::string_view utf8) {
    const HANDLE handle =
        GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        return false;
    }
    if (!isConsole(handle)) {
        // At the stream's own position: a file may be appended to.
        while (!utf8.empty()) {
            DWORD put = 0;
            const auto piece = static_cast<DWORD>(std::min(utf8.size(), PieceBytes));
            if (!WriteFile(handle, utf8.data(), piece, &put, nullptr) || put == 0) {
                return false;
            }
            utf8.remove_prefix(put);
        }
        return true;
    }
    // A console shows UTF-16 whatever its code page.
    const auto units = [&]() -> std::wstring {
        if (utf8.empty()) {
            return {};
        }
        const int length = static_cast<int>(utf8.size());
        const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
        std::wstring converted(static_cast<std::size_t>(std::max(needed, 0)), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, converted.data(), needed);
        return converted;
    }();
    std::wstring_view left = units;
    while (!left.empty()) {
        DWORD put = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(left.size(), 8192));
        if (!WriteConsoleW(handle, left.data(), piece, &put, nullptr) || put == 0) {
            return false;
        }
        left.remove_prefix(put);
    }
    return true;
}

void prepareProcess() {
    // A missing disk or a drive that is not ready is a reported failure,
    // never a dialog box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

}  // namespace juanzhi::platform
