#include "cli/help_text.h"

#include <vector>

#include "encoding/unicode.h"

namespace juanzhi::cli {

namespace {

bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// One character of `text` at `at`: its bytes and its code point; a broken
// sequence is taken byte by byte.
std::pair<std::string_view, char32_t> characterAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = utf8SequenceLength(lead);
    if (length <= 1 || at + length > text.size() ||
        utf8WellFormedPrefix(text.substr(at, length)) != length) {
        return {text.substr(at, 1), lead};
    }
    char32_t code = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    return {text.substr(at, length), code};
}

// Closing punctuation, which stays on the line of what it closes.
bool closes(char32_t c) {
    return std::u32string_view(U"，。、；：）！？」』】》”’…,.;:)!?").find(c) !=
           std::u32string_view::npos;
}

// The pieces a line may break between: a run of non-space characters that
// are not wide (a word), or one wide character, each with the closing
// punctuation after it; spaces stand apart.
std::vector<std::string_view> breakable(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        auto [bytes, code] = characterAt(text, at);
        at += bytes.size();
        if (code != U' ' && !isWide(code)) {
            while (at < text.size()) {
                auto [next, nextCode] = characterAt(text, at);
                if (nextCode == U' ' || isWide(nextCode)) {
                    break;
                }
                at += next.size();
            }
        }
        while (at < text.size() && code != U' ') {
            auto [next, nextCode] = characterAt(text, at);
            if (!closes(nextCode)) {
                break;
            }
            at += next.size();
        }
        pieces.push_back(text.substr(start, at - start));
    }
    return pieces;
}

}  // namespace

std::size_t terminalColumns(std::string_view utf8) {
    std::size_t columns = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        auto [bytes, code] = characterAt(utf8, at);
        at += bytes.size();
        columns += isWide(code) ? 2U : 1U;
    }
    return columns;
}

std::string helpEntry(std::string_view name, std::string_view description, std::size_t column,
                      std::size_t width) {
    std::string out = "  ";
    out.append(name);
    std::size_t used = 2 + terminalColumns(name);
    if (description.empty()) {
        return out.append("\n");
    }
    if (used + 2 > column) {
        out.append("\n");
        used = 0;
    }
    out.append(column - used, ' ');
    used = column;
    for (std::string_view line = description; !line.empty();) {
        const std::size_t end = line.find('\n');
        const std::string_view paragraph = line.substr(0, end);
        for (const std::string_view piece : breakable(paragraph)) {
            const std::size_t columns = terminalColumns(piece);
            if (used + columns > width && used > column) {
                while (out.ends_with(' ')) {
                    out.pop_back();  // nor ends with one
                }
                out.append("\n").append(column, ' ');
                used = column;
                if (piece == " ") {
                    continue;  // no line starts with the space it broke at
                }
            }
            out.append(piece);
            used += columns;
        }
        line = end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
        if (!line.empty()) {
            out.append("\n").append(column, ' ');
            used = column;
        }
    }
    return out.append("\n");
}

}  // namespace juanzhi::cli
