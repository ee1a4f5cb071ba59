#pragma once

#include <cstddef>
#include <string_view>

#include "text/byte_text.h"

namespace juanzhi {

// A chapter heading holds "第" followed by "章" or "节", the first of each in
// the line, their first bytes 1 to 19 bytes apart. The line ends at its line
// break or at its first stop byte. Markers count only where a character
// starts. The line is in GBK (or GB18030, which agrees with it on these).
bool isChapterHeading(std::string_view line);
// The same, telling too whether the line holds "第" at all.
bool isChapterHeading(std::string_view line, bool& holdsStart);

// What is known of a line so far: where its first "第", "章" and "节" stand
// (counted from the line's start), found part by part, so that a line of any
// length is looked at without being held whole.
class HeadingMarks {
  public:
    // The next part of the line; it starts where a character starts,
    // `offset` bytes after the line's start.
    void add(std::string_view part, std::size_t offset);
    bool isHeading() const;

  private:
    std::size_t start_ = NotFound;
    std::size_t chapter_ = NotFound;
    std::size_t section_ = NotFound;
    bool ended_ = false;  // a stop byte ended the line's text
};

// "第" in GBK: a line without it is no heading, whatever its encoding.
inline constexpr std::string_view ChapterStart = "\xB5\xDA";

}  // namespace juanzhi
