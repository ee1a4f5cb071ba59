/*
 * Detects chapter headings in GBK lines, either from a whole line or from a line fed in parts.
 * isChapterHeading cuts the line at its stop byte, finds the first 第, and then asks whether the
 * first 章 or the first 节 starts within 19 bytes after it. HeadingMarks keeps the first position of
 * each mark across add calls, stops taking parts once one held a stop byte, and isHeading applies
 * the same window test.
 */
#include "books/heading.h"

#include "text/byte_text.h"
#include "text/character_rule.h"

namespace juanzhi {

namespace {

constexpr std::string_view ChapterEnd = "\xD5\xC2";  // 章
constexpr std::string_view SectionEnd = "\xBD\xDA";  // 节
constexpr std::size_t MarkerWindow = 19;

// end > start rejects a 章 standing before the 第. With 第 at byte 0, a 章 at byte 19 passes and one
// at byte 20 fails.
bool withinWindow(std::size_t start, std::size_t end) {
    return start != NotFound && end != NotFound && end > start && end - start <= MarkerWindow;
}

// The first `marker` in `text`, `offset` bytes into the line, unless one
// was found before.
void findFirst(std::string_view text, std::size_t offset, std::string_view marker,
               std::size_t& first) {
    if (first == NotFound) {
        const std::size_t at = findBytes(text, marker);
        // Adding offset turns a position within the part into a position within the whole line.
        first = at == NotFound ? NotFound : offset + at;
    }
}

}  // namespace

bool isChapterHeading(std::string_view line) {
    bool holdsStart = false;
    return isChapterHeading(line, holdsStart);
}

bool isChapterHeading(std::string_view line, bool& holdsStart) {
    const std::string_view text = line.substr(0, textLengthBeforeStop(line));
    const std::size_t chapterStart = findBytes(text, ChapterStart);
    holdsStart = chapterStart != NotFound;
    if (!holdsStart) {
        return false;  // most lines: the rest need not be looked for
    }
    // 章 and 节 are each tested on their own, so a distant 章 does not hide a near 节.
    return withinWindow(chapterStart, findBytes(text, ChapterEnd)) ||
           withinWindow(chapterStart, findBytes(text, SectionEnd));
}

void HeadingMarks::add(std::string_view part, std::size_t offset) {
    if (ended_) {
        return;
    }
    const std::size_t length = textLengthBeforeStop(part);
    const std::string_view text = part.substr(0, length);
    findFirst(text, offset, ChapterStart, start_);
    findFirst(text, offset, ChapterEnd, chapter_);
    findFirst(text, offset, SectionEnd, section_);
    // The part was cut short by a stop byte, so any later part lies past the line's text and is
    // ignored.
    ended_ = length < part.size();
}

bool HeadingMarks::isHeading() const {
    return withinWindow(start_, chapter_) || withinWindow(start_, section_);
}

}  // namespace juanzhi
