/*
 * Splits, joins and shortens paths held as code-page text. Separators are sought only at character
 * starts, so the second byte of a pair never counts as one; the last one found drives both the
 * folder and name splits and the display trimming. The running program's folder is looked up once
 * and kept.
 */
#include "platform/path.h"

#include <string_view>

#include "platform/platform_process.h"
#include "text/character_rule.h"

namespace juanzhi {

namespace {

constexpr std::string_view Ellipsis = "...";

// 0-based index of the last separator among the character starts of
// `bytes`, or npos.
std::size_t lastSeparatorIndex(std::string_view bytes) {
    std::size_t last = std::string_view::npos;
    // Steps a whole character at a time, so a pair's trailing byte is never tested.
    for (std::size_t at = 0; at < bytes.size(); at += characterLengthAt(bytes, at)) {
        if (isPathSeparator(static_cast<unsigned char>(bytes[at]))) {
            last = at;
        }
    }
    return last;
}

// The longest beginning of `bytes` of at most `limit` bytes that ends
// between two characters.
std::string_view leadingCharacters(std::string_view bytes, std::size_t limit) {
    std::size_t end = 0;
    while (end < bytes.size()) {
        const std::size_t next = end + characterLengthAt(bytes, end);
        // For "ab" followed by a pair, with limit 3, the pair would end at 4, so "ab" is returned
        // and no character is split.
        if (next > limit) {
            break;
        }
        end = next;
    }
    return bytes.substr(0, end);
}

}  // namespace

ByteText pathSeparator() {
    return ByteText(std::string_view(&PathSeparator, 1));
}

bool isPathSeparator(unsigned char byte) {
#ifdef _WIN32
    return byte == '\\' || byte == '/';
#else
    return byte == '/';
#endif
}

std::size_t findLastSeparator(const ByteText& path) {
    return lastSeparatorIndex(path.bytes());
}

ByteText folderOf(const ByteText& path) {
    const std::size_t separator = findLastSeparator(path);
    // For "/x" this gives the empty text, where containingFolder gives the separator.
    return separator == NotFound ? ByteText() : leftText(path, separator);
}

ByteText fileNameOf(const ByteText& path) {
    const std::size_t separator = findLastSeparator(path);
    return separator == NotFound ? path : midText(path, separator + 1);
}

ByteText containingFolder(const ByteText& path) {
    const std::size_t separator = findLastSeparator(path);
    if (separator == NotFound) {
        return ByteText(".");
    }
    return separator == 0 ? pathSeparator() : leftText(path, separator);
}

ByteText joinPath(const ByteText& folder, const ByteText& name) {
    return concatTexts(folder, pathSeparator(), name);
}

ByteText compactPath(const ByteText& path, std::int32_t capacity) {
    if (capacity <= 1) {
        return {};
    }
    const auto limit = static_cast<std::size_t>(capacity - 1);
    const std::string_view bytes = path.bytes();
    if (bytes.size() <= limit) {
        return path;
    }

    const std::size_t separator = lastSeparatorIndex(bytes);
    const std::string_view name =
        separator == std::string_view::npos ? bytes : bytes.substr(separator + 1);

    if (separator != std::string_view::npos) {
        const std::string_view tail = bytes.substr(separator);  // separator and file name
        // For "/ab/cdefgh/g.txt" (16 bytes) at capacity 15: limit is 14 and the tail "/g.txt" is 6
        // bytes, so the head may take 5 bytes, "/ab/c". That is cut back to "/ab/", giving
        // "/ab/.../g.txt".
        if (tail.size() + Ellipsis.size() <= limit) {
            std::string_view head = leadingCharacters(bytes, limit - Ellipsis.size() - tail.size());
            // Whole folders read better than a folder cut in the middle.
            const std::size_t headSeparator = lastSeparatorIndex(head);
            // A head whose only separator is the leading root one is kept as cut, not shrunk to
            // the bare root.
            if (headSeparator != std::string_view::npos && headSeparator > 0) {
                head = head.substr(0, headSeparator + 1);
            }
            return concatParts({head, Ellipsis, tail});
        }
    }

    // With 3 bytes or fewer there is no room for the ellipsis and any of the name, so the name
    // alone is cut.
    if (limit <= Ellipsis.size()) {
        return ByteText(leadingCharacters(name, limit));
    }
    return concatParts({leadingCharacters(name, limit - Ellipsis.size()), Ellipsis});
}

ByteText programDirectory() {
    // Found once: the program's file does not move while it runs.
    static const ByteText directory = [] {
        const auto path = platform::executablePath();
        // A failed lookup is kept too: every later call returns the empty text.
        return path ? folderOf(*path) : ByteText();
    }();
    return directory;
}

}  // namespace juanzhi
