#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "books/heading.h"
#include "books/heading_rule.h"
#include "encoding/encoding.h"
#include "platform/platform.h"
#include "text/block_size.h"
#include "text/byte_text.h"
#include "text/character_rule.h"
#include "text/text_rule.h"

namespace juanzhi {

// How the lines of a book in its own encoding are found and judged: a line
// is a heading when the same line in GBK is one, so a book in another
// encoding has its lines that hold "第" put into GBK to be judged.
class LineReader {
  public:
    explicit LineReader(Charset charset)
        : rule_(charset),
          native_(charset == Charset::Gbk || charset == Charset::Gb18030),
          chapterStart_(textInCharset(ByteText(ChapterStart), charset).value_or(std::string())) {}

    std::size_t lineFeedBytes() const { return rule_.lineFeed().size(); }
    Charset charset() const { return rule_.charset(); }

    // A whole line's text (before any stop byte) in GBK, the same bytes for
    // a book in GBK; nothing when it does not convert.
    std::optional<std::string> gbkText(std::string_view line) const {
        const std::string_view text = line.substr(0, rule_.textLengthBeforeStop(line));
        if (native_) {
            return withoutReturn(std::string(text));
        }
        const auto converted = textFromCharset(rule_.charset(), text);
        return converted ? std::optional(withoutReturn(std::string(converted->bytes())))
                         : std::nullopt;
    }
    // What the heading rules look at first: cheap on a book in GBK, where
    // only the first character is read; a book in another encoding has the
    // line put into UTF-8.
    // `holdsStart`: whether the line holds "第", as isHeading found.
    LineStart lineStart(std::string_view line, bool holdsStart) const {
        const Charset charset = rule_.charset();
        const std::string_view text = line.substr(0, rule_.textLengthBeforeStop(line));
        std::size_t at = 0;
        if (native_) {
            // A pair of the table, or any other character that starts no
            // heading; ASCII as it is.
            return lineStartFrom(holdsStart, [&]() -> std::optional<char32_t> {
                if (at >= text.size()) {
                    return std::nullopt;
                }
                const auto lead = static_cast<unsigned char>(text[at]);
                if (lead < 0x80) {
                    ++at;
                    return lead;
                }
                char32_t c = U'\xFFFD';
                if (at + 1 < text.size()) {
                    const unsigned pair = lead << 8 | static_cast<unsigned char>(text[at + 1]);
                    const auto* found = std::lower_bound(
                        std::begin(StartPairs), std::end(StartPairs), pair,
                        [](const auto& entry, unsigned code) { return entry.first < code; });
                    if (found != std::end(StartPairs) && found->first == pair) {
                        c = found->second;
                    }
                }
                at += 2;
                return c;
            });
        }
        if (charset == Charset::Utf16Le || charset == Charset::Utf16Be) {
            const bool little = charset == Charset::Utf16Le;
            return lineStartFrom(holdsStart, [&]() -> std::optional<char32_t> {
                if (at + 1 >= text.size()) {
                    return std::nullopt;
                }
                const auto first = static_cast<unsigned char>(text[at]);
                const auto second = static_cast<unsigned char>(text[at + 1]);
                at += 2;
                const char32_t unit = little ? (second << 8 | first) : (first << 8 | second);
                // A surrogate starts a character no heading starts with.
                return unit >= 0xD800 && unit < 0xE000 ? U'\xFFFD' : unit;
            });
        }
        if (charset == Charset::Utf8) {
            return lineStartOf(text);
        }
        const auto utf8 = utf8Text(line);
        return utf8 ? lineStartOf(*utf8) : LineStart{};
    }

    // The same line's text in UTF-8.
    std::optional<std::string> utf8Text(std::string_view line) const {
        const std::string_view text = line.substr(0, rule_.textLengthBeforeStop(line));
        auto converted =
            convertText(rule_.charset() == Charset::Gbk ? Charset::Gb18030 : rule_.charset(),
                        Charset::Utf8, text);
        return converted ? std::optional(withoutReturn(std::move(*converted))) : std::nullopt;
    }

    // The next line feed at or after `at`, in a buffer whose line starts at
    // `lineStart` (a character start).
    std::size_t nextLineFeed(std::string_view bytes, std::size_t lineStart, std::size_t at) const {
        if (!native_) {
            return rule_.findLineFeed(bytes, at);
        }
        // A line break is a byte of its own unless it is the second byte of
        // a pair; only the run of high bytes in front of it tells.
        for (std::size_t lineEnd = bytes.find('\n', at); lineEnd != NotFound;
             lineEnd = bytes.find('\n', lineEnd + 1)) {
            if (isCharacterStart(bytes, lineStart, lineEnd)) {
                return lineEnd;
            }
        }
        return NotFound;
    }

    // The end of the part of a long line that can be looked through now:
    // a character cut by the end of the buffer waits.
    std::size_t wholeUpTo(std::string_view bytes, std::size_t lineStart) const {
        if (native_) {
            return walkToCharacterStart(bytes, lineStart, bytes.size() - 1);
        }
        return bytes.size() - rule_.unfinishedTail(bytes.substr(lineStart));
    }

    // The line's text as GBK judges it: the same bytes, or the line put
    // into the program's code page; nothing when it holds no "第" or does
    // not convert.
    std::optional<std::string> inGbk(std::string_view line) const {
        if (native_) {
            return std::string(line);
        }
        const std::string_view text = line.substr(0, rule_.textLengthBeforeStop(line));
        if (chapterStart_.empty() || rule_.find(text, chapterStart_) == NotFound) {
            return std::nullopt;
        }
        const auto converted = textFromCharset(rule_.charset(), text);
        if (!converted) {
            return std::nullopt;
        }
        return std::string(converted->bytes());
    }

    // How many bytes whole characters take in GBK, so that the distance
    // between headings is the same whatever encoding a book is in. A
    // character GBK has no place for counts as GB18030 writes it.
    std::int64_t gbkBytes(std::string_view part) const {
        std::int64_t count = 0;
        switch (rule_.charset()) {
            case Charset::Utf8:
                for (const char c : part) {
                    const auto byte = static_cast<unsigned char>(c);
                    if ((byte & 0xC0) != 0x80) {
                        count += byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : 2;
                    }
                }
                return count;
            case Charset::Utf16Le:
            case Charset::Utf16Be: {
                const bool little = rule_.charset() == Charset::Utf16Le;
                for (std::size_t at = 0; at + 1 < part.size(); at += 2) {
                    const auto unit = static_cast<unsigned>(
                                          static_cast<unsigned char>(part[at + (little ? 1 : 0)]))
                                          << 8 |
                                      static_cast<unsigned char>(part[at + (little ? 0 : 1)]);
                    // A surrogate pair counts once, by its first unit.
                    count += unit < 0x80                       ? 1
                             : unit >= 0xD800 && unit < 0xDC00 ? 4
                             : unit >= 0xDC00 && unit < 0xE000 ? 0
                                                               : 2;
                }
                return count;
            }
            default:  // GBK and GB18030 themselves, and Big5's pairs
                return static_cast<std::int64_t>(part.size());
        }
    }

    // Whether a line is a heading by the specified rule, and whether it
    // holds "第" at all.
    bool isHeading(std::string_view line, bool& holdsStart) const {
        if (native_) {
            return isChapterHeading(line, holdsStart);
        }
        const auto gbk = inGbk(line);
        holdsStart = gbk.has_value();
        return gbk && isChapterHeading(*gbk);
    }

    // Adds a part of a long line to its marks; `gbkOffset` counts what has
    // been added so far, as GBK bytes. Returns the part's length in GBK.
    std::size_t addPart(HeadingMarks& marks, std::string_view part, std::size_t gbkOffset) const {
        if (native_) {
            marks.add(part, gbkOffset);
            return part.size();
        }
        const std::string_view text = part.substr(0, rule_.textLengthBeforeStop(part));
        const auto converted = textFromCharset(rule_.charset(), text);
        const std::string gbk = converted ? std::string(converted->bytes()) : std::string();
        // A stop ends the line's text for the marks too.
        marks.add(text.size() < part.size() ? gbk + std::string(1, '\0') : gbk, gbkOffset);
        return gbk.size();
    }

  private:
    // The GBK pairs of the characters a heading may start with, in order.
    static constexpr std::pair<unsigned, char32_t> StartPairs[] = {
        {0xA1A1, U'\x3000'}, {0xA1B2, U'〔'}, {0xA1B8, U'「'}, {0xA1BA, U'『'}, {0xA1BE, U'【'},
        {0xA3A8, U'（'},     {0xA3B0, U'０'}, {0xA3B1, U'１'}, {0xA3B2, U'２'}, {0xA3B3, U'３'},
        {0xA3B4, U'４'},     {0xA3B5, U'５'}, {0xA3B6, U'６'}, {0xA3B7, U'７'}, {0xA3B8, U'８'},
        {0xA3B9, U'９'},     {0xA3DB, U'［'}, {0xA996, U'〇'}, {0xB0CB, U'八'}, {0xB0D9, U'百'},
        {0xB4F3, U'大'},     {0xB5DA, U'第'}, {0xB6FE, U'二'}, {0xB7AC, U'番'}, {0xBAF3, U'后'},
        {0xBD4B, U'終'},     {0xBEC5, U'九'}, {0xBEED, U'卷'}, {0xC1BD, U'两'}, {0xC1E3, U'零'},
        {0xC1F9, U'六'},     {0xC6DF, U'七'}, {0xC7A7, U'千'}, {0xC7B0, U'前'}, {0xC8FD, U'三'},
        {0xCAAE, U'十'},     {0xCBC4, U'四'}, {0xCDE2, U'外'}, {0xCDEA, U'完'}, {0xCEB2, U'尾'},
        {0xCEE5, U'五'},     {0xD0A8, U'楔'}, {0xD0F2, U'序'}, {0xD2BB, U'一'}, {0xD2FD, U'引'},
        {0xD5FD, U'正'},     {0xD6D5, U'终'}, {0xE1E1, U'後'}};

    // A line of a CR LF book ends in its CR.
    static std::string withoutReturn(std::string text) {
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        return text;
    }

    TextRule rule_;
    bool native_;
    std::string chapterStart_;
};

// One line of a book as the scan meets it.
struct ScannedLine {
    std::string_view bytes;          // in the book's encoding, without its line feed; for a line
                                     // longer than a block, only its last part
    bool whole = true;               // `bytes` is all of the line
    std::string_view head;           // the line's first bytes (LineHeadBytes at most, whole
                                     // characters), however long it is
    bool specifiedHeading = false;   // a heading by the specified rule
    bool holdsChapterStart = false;  // it holds "第" (for a whole line)
    std::int64_t offset = 0;         // where it starts in the book
    std::int64_t gbkOffset = 0;      // the same, counted as GBK bytes of the text
    std::int64_t number = 0;         // from 1
};

// How much of a line longer than a block the scan keeps from its start,
// for a preview to show.
inline constexpr std::size_t LineHeadBytes = 256;

// Walks the book's lines after its byte-order mark (`start` bytes) and
// tells `seen` of each, judged by the specified rule on the way; the
// book's size, or nothing when it cannot be read. Memory stays within two
// blocks: of a line longer than a block, what has been looked through is
// kept only as its marks.
template <typename Seen>
std::optional<std::int64_t> scanLines(const platform::OsFile& book, const LineReader& lines,
                                      std::int64_t start, Seen&& seen) {
    std::int64_t lineGbk = 0;  // where the current line starts, in GBK bytes of the text
    std::int64_t lineNumber = 1;
    std::int64_t foldedWeight = 0;  // the GBK bytes of the part of it looked through
    std::string buffer;
    std::int64_t bufferOffset = start;  // where buffer[0] is in the book
    std::size_t lineStart = 0;
    std::size_t at = 0;                    // where the search for the next line break goes on
    std::size_t folded = 0;                // bytes of the current line already looked through
    std::size_t foldedGbk = 0;             // the same, counted as GBK bytes
    std::optional<HeadingMarks> longLine;  // the marks of those bytes
    std::string longLineHead;              // and its first bytes
    const auto tell = [&](std::string_view rest) {
        ScannedLine line;
        line.bytes = rest;
        line.whole = !longLine;
        line.head = longLine ? std::string_view(longLineHead) : rest;
        if (!longLine) {
            line.specifiedHeading = lines.isHeading(rest, line.holdsChapterStart);
        } else {
            lines.addPart(*longLine, rest, foldedGbk);
            line.specifiedHeading = longLine->isHeading();
        }
        line.offset =
            bufferOffset + static_cast<std::int64_t>(lineStart) - static_cast<std::int64_t>(folded);
        line.gbkOffset = lineGbk;
        line.number = lineNumber;
        seen(line);
    };
    const std::size_t lineFeed = lines.lineFeedBytes();
    bool atEnd = false;
    while (!atEnd) {
        buffer.erase(0, lineStart);
        bufferOffset += static_cast<std::int64_t>(lineStart);
        at -= lineStart;
        lineStart = 0;

        const std::size_t kept = buffer.size();
        buffer.resize(kept + BlockBytes);
        const auto got = book.readAt(bufferOffset + static_cast<std::int64_t>(kept),
                                     buffer.data() + kept, BlockBytes);
        if (!got) {
            return std::nullopt;
        }
        buffer.resize(kept + *got);
        atEnd = *got == 0;

        const std::string_view bytes = buffer;
        for (std::size_t lineEnd = lines.nextLineFeed(bytes, lineStart, at); lineEnd != NotFound;
             lineEnd = lines.nextLineFeed(bytes, lineStart, lineEnd + lineFeed)) {
            tell(bytes.substr(lineStart, lineEnd - lineStart));
            lineGbk += foldedWeight +
                       lines.gbkBytes(bytes.substr(lineStart, lineEnd + lineFeed - lineStart));
            ++lineNumber;
            foldedWeight = 0;
            lineStart = lineEnd + lineFeed;
            folded = 0;
            foldedGbk = 0;
            longLine.reset();
        }
        // What follows the last line break has been looked through, but
        // for the start of a line feed that the next block completes.
        at = std::max(lineStart, bytes.size() - std::min(bytes.size(), lineFeed - 1));
        if (!atEnd && bytes.size() - lineStart > BlockBytes) {
            // Looked through up to its last whole character; one cut by the
            // end of the block waits for the rest of it.
            const std::size_t end = lines.wholeUpTo(bytes, lineStart);
            if (!longLine) {
                longLine.emplace();
                const std::string_view part = bytes.substr(lineStart, end - lineStart);
                longLineHead.assign(
                    part.substr(0, part.size() <= LineHeadBytes
                                       ? part.size()
                                       : lines.wholeUpTo(part.substr(0, LineHeadBytes + 1), 0)));
            } else if (longLineHead.size() < LineHeadBytes) {
                // Blocks smaller than a head: the rest of it from this one.
                const std::string_view part = bytes.substr(lineStart, end - lineStart);
                const std::size_t wanted = LineHeadBytes - longLineHead.size();
                longLineHead.append(part.substr(
                    0, part.size() <= wanted ? part.size()
                                             : lines.wholeUpTo(part.substr(0, wanted + 1), 0)));
            }
            foldedGbk +=
                lines.addPart(*longLine, bytes.substr(lineStart, end - lineStart), foldedGbk);
            folded += end - lineStart;
            foldedWeight += lines.gbkBytes(bytes.substr(lineStart, end - lineStart));
            bufferOffset += static_cast<std::int64_t>(end);
            buffer.erase(0, end);
            at = buffer.size() - std::min(buffer.size(), lineFeed - 1);
            lineStart = 0;
        }
    }
    // The last line has no line break.
    if (lineStart < buffer.size() || longLine) {
        tell(std::string_view(buffer).substr(lineStart));
    }
    return bufferOffset + static_cast<std::int64_t>(buffer.size());
}

}  // namespace juanzhi
