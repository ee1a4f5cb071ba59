#pragma once

// Paths and text as the Windows platform files hand them to the OS and
// take them back: shared by the files' and the process's halves only.
#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/byte_text.h"

namespace juanzhi::platform {

// The largest piece handed to one ReadFile or WriteFile.
inline constexpr std::size_t PieceBytes = std::size_t{1} << 30;

// The OS's form of a code-page path: UTF-16 with "\\" between folders, in
// the \\?\ form when it is too long for the plain one; nothing for an
// empty path or one the code page cannot turn into UTF-16.
std::optional<std::wstring> nativePath(const ByteText& path);

// A path from the OS as the user would write it: without the \\?\ form.
std::wstring shownPath(std::wstring path);

// UTF-16 from the OS in the code page; nothing where it cannot be held.
std::optional<ByteText> codePagePath(const std::wstring& units);

// UTF-16 from the OS as UTF-8; `valid` false where it held lone
// surrogates, which are then replaced.
std::string utf8Of(std::wstring_view units, bool& valid);

}  // namespace juanzhi::platform
