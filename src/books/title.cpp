#include "books/title.h"

#include <optional>
#include <string_view>
#include <vector>

namespace juanzhi {

namespace {

const ByteText OpeningAngle("\xA1\xB6");  // 《
const ByteText ClosingAngle("\xA1\xB7");  // 》
const ByteText OpeningBracket("[");
const ByteText ClosingBracket("]");
const ByteText Slash("/");

// The text from offset `from` up to the first `closing` there; nothing when
// there is no such closing mark or nothing lies between.
std::optional<ByteText> enclosedAfter(const ByteText& line, std::size_t from,
                                      const ByteText& closing) {
    const ByteText rest = midText(line, from);
    const std::size_t close = findText(rest, closing);
    if (close == NotFound || close == 0) {
        return std::nullopt;
    }
    return leftText(rest, close);
}

// The text between the first "《" and the first "》" after it: the title of
// "《书名》作者：某人", and of "《书名》作者《续》" too.
std::optional<ByteText> angleTitle(const ByteText& line) {
    const std::size_t open = findText(line, OpeningAngle);
    if (open == NotFound) {
        return std::nullopt;
    }
    return enclosedAfter(line, open + OpeningAngle.size(), ClosingAngle);
}

// "[书名]/作者", whatever follows the author.
std::optional<ByteText> bracketedTitleWithAuthor(const ByteText& line) {
    const std::size_t open = findText(line, OpeningBracket);
    if (open == NotFound) {
        return std::nullopt;
    }
    const auto title = enclosedAfter(line, open + 1, ClosingBracket);
    if (!title) {
        return std::nullopt;
    }
    const std::size_t afterTitle = open + 1 + title->size() + 1;
    if (midText(line, afterTitle, 1).bytes() != Slash.bytes()) {
        return std::nullopt;
    }
    return title;
}

// The bracketed style read by its marks: "[书名]/作者"; else a title in
// angle quotes elsewhere in the line ("《书名》[精校版]"); else "[书名/作者"
// up to the slash; else "[书名]". The byte rule (up to two bytes in front of
// the last "/") reads only the first of these right: it cuts "[书名]/作者/译者"
// to "书名]/作" and finds nothing in "《书名》[精校版]".
ByteText bracketedTitle(const ByteText& line) {
    if (auto title = bracketedTitleWithAuthor(line)) {
        return *title;
    }
    if (auto title = angleTitle(line)) {
        return *title;
    }
    const std::size_t open = findText(line, OpeningBracket);
    if (open == NotFound) {
        return {};
    }
    if (auto title = enclosedAfter(line, open + 1, Slash)) {
        if (findText(*title, ClosingBracket) == NotFound) {
            return *title;
        }
    }
    return enclosedAfter(line, open + 1, ClosingBracket).value_or(ByteText());
}

// The line's characters as byte offsets, in the program's code page
// (GB18030): one byte, two, or four.
std::vector<std::size_t> characterStarts(std::string_view line) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < line.size();) {
        starts.push_back(at);
        const auto byte = static_cast<unsigned char>(line[at]);
        const bool fourBytes = at + 1 < line.size() && line[at + 1] >= '0' && line[at + 1] <= '9';
        at += byte < 0x80 ? 1 : fourBytes ? 4 : 2;
    }
    return starts;
}

}  // namespace

bool readsAsSentence(const ByteText& firstLine) {
    const std::string_view line = firstLine.bytes();
    const std::vector<std::size_t> starts = characterStarts(line);
    // Spaces after the last mark say nothing.
    std::size_t end = line.size();
    std::size_t count = starts.size();
    while (count > 0) {
        const std::string_view last = line.substr(starts[count - 1], end - starts[count - 1]);
        if (last != " " && last != "\t" && last != "\xA1\xA1") {  // 　
            break;
        }
        end = starts[--count];
    }
    if (count > static_cast<std::size_t>(MaxTitleCharacters)) {
        return true;
    }
    // A full stop inside says a sentence ended there (“你好。”他说); titles
    // that hold one are set in 《》, which are judged apart.
    for (std::size_t n = 0; n < count; ++n) {
        if (line.substr(starts[n], 2) == "\xA1\xA3") {  // 。
            return true;
        }
    }
    // A line of dialogue ends in its closing quote: the mark is before it.
    while (count > 1) {
        const std::string_view last = line.substr(starts[count - 1], end - starts[count - 1]);
        if (last != "\xA1\xB1" && last != "\xA1\xAF" && last != "\xA1\xB9" &&  // ” ’ 」
            last != "\xA1\xBB" && last != "\xA3\xA9" && last != ")" &&         // 』 ）
            last != "\"" && last != "'") {
            break;
        }
        end = starts[--count];
    }
    if (count == 0) {
        return false;
    }
    const std::string_view last = line.substr(starts[count - 1], end - starts[count - 1]);
    // 。！？… and their ASCII forms.
    for (const std::string_view mark :
         {"\xA1\xA3", "\xA3\xA1", "\xA3\xBF", "\xA1\xAD", ".", "!", "?"}) {
        if (last == mark) {
            return true;
        }
    }
    return false;
}

TitleStyle detectTitleStyle(const ByteText& firstLine) {
    if (findText(firstLine, OpeningBracket) != NotFound) {
        return TitleStyle::Bracketed;
    }
    if (findText(firstLine, OpeningAngle) == NotFound) {
        return TitleStyle::PlainLine;
    }
    return TitleStyle::AngleQuoted;
}

ByteText extractTitle(const ByteText& firstLine, TitleStyle style) {
    switch (style) {
        case TitleStyle::PlainLine:
            return firstLine;
        case TitleStyle::AngleQuoted:
            return angleTitle(firstLine).value_or(ByteText());
        case TitleStyle::Bracketed:
            return bracketedTitle(firstLine);
    }
    return {};
}

}  // namespace juanzhi
