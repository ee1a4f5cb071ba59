/*
 * Tests the path helpers on GBK byte text. findLastSeparator follows the character rule, so a
 * trail byte is never taken for a separator, and folderOf and joinPath split and build paths on
 * it. compactPath shortens a path to at most capacity minus one bytes. It keeps the file name
 * whole behind "..." and cuts the leading part only on a character boundary. When the file name
 * alone is too long, it shows the beginning of the name followed by "...".
 */
#include "platform/path.h"

#include <gtest/gtest.h>

#include "support/gbk.h"
#include "text/character_rule.h"

namespace juanzhi {
namespace {

using test::gbk;
using test::raw;

// Turns a UTF-8 path written with '/' into GBK bytes with the platform's separator, so one
// spelling serves both systems.
ByteText withSeparators(std::string_view utf8) {
    std::string path(utf8);
    for (char& c : path) {
        if (c == '/') {
            c = PathSeparator;
        }
    }
    return gbk(path);
}

TEST(Path, LastSeparatorFollowsTheCharacterRule) {
    const ByteText sep = pathSeparator();
    // The second byte of 81 xx is never a separator, whatever its value.
    const ByteText path = concatTexts(raw("a"), sep, raw("\x81"), sep);
    // The bytes are a, sep, 81, sep: the sep at index 3 pairs with lead byte 81, so the last real
    // separator is at index 1.
    EXPECT_EQ(findLastSeparator(path), 1U);
    EXPECT_EQ(findLastSeparator(raw("name.txt")), NotFound);
    EXPECT_EQ(folderOf(withSeparators("/书/第一章.txt")), withSeparators("/书"));
    // A bare name has no folder and gives empty text.
    EXPECT_EQ(folderOf(raw("name.txt")), ByteText());
    EXPECT_EQ(joinPath(withSeparators("/书"), gbk("合集.txt")), withSeparators("/书/合集.txt"));
}

// True when no character of `text` is cut: walking it by the character rule
// lands exactly on its end, with no lone lead byte at the end.
bool endsOnCharacterBoundary(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        // A high byte as the very last byte has no second byte, so the text was cut inside a
        // character.
        if (isHighByte(static_cast<unsigned char>(text[at])) && at + 1 == text.size()) {
            return false;
        }
        at += characterLengthAt(text, at);
    }
    return at == text.size();
}

TEST(Path, CompactPathKeepsShortPathsWhole) {
    const ByteText fits = withSeparators("/home/reader/books/abcdefghijklmnopq/book.txt");
    // At 51 bytes the path fits capacity 52, which allows at most 51, so it must come back
    // unchanged.
    ASSERT_LE(fits.size(), 51U);
    EXPECT_EQ(compactPath(fits, 52), fits);
}

TEST(Path, CompactPathKeepsTheFileName) {
    for (const char* utf8 : {
             "/home/reader/books/downloaded/2026/novels/book-with-long-name.txt",
             "/home/reader/小说/下载的书/二〇二六年/第一卷/斗破苍穹.txt",
             "/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/书.txt",
             "/我/甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬癸/书.txt",
         }) {
        const ByteText path = withSeparators(utf8);
        // The tail starts at the last separator and keeps it, so the check below also proves the
        // separator before the name survives.
        const ByteText tail = midText(path, findLastSeparator(path));
        const ByteText shown = compactPath(path, 52);
        SCOPED_TRACE(utf8);
        EXPECT_LE(shown.size(), 51U);
        const std::size_t dots = findText(shown, raw("..."));
        ASSERT_NE(dots, NotFound);
        EXPECT_TRUE(shown.bytes().ends_with(tail.bytes()));
        // The part before "..." must not end in half of a two-byte character.
        EXPECT_TRUE(endsOnCharacterBoundary(leftText(shown, dots).bytes()));
    }
}

TEST(Path, CompactPathShowsTheBeginningOfALongFileName) {
    const ByteText path =
        withSeparators("/书/" + std::string(30, 'a') + std::string("斗破苍穹斗破苍穹斗破苍穹.txt"));
    const ByteText shown = compactPath(path, 52);
    EXPECT_LE(shown.size(), 51U);
    EXPECT_TRUE(shown.bytes().ends_with("..."));
    // The 30 ASCII bytes at the start come through intact; only the Chinese part after them may be
    // cut, and only between characters.
    EXPECT_EQ(leftText(shown, 30), raw(std::string(30, 'a')));
    EXPECT_TRUE(endsOnCharacterBoundary(leftText(shown, shown.size() - 3).bytes()));
}

TEST(Path, CompactPathWithinTinyCapacities) {
    const ByteText path = withSeparators("/folder/name.txt");
    // Capacities 0 and 1 leave no room for any byte, so nothing is shown.
    EXPECT_EQ(compactPath(path, 0), ByteText());
    EXPECT_EQ(compactPath(path, 1), ByteText());
    // Capacity 3 allows at most 2 bytes, too few even for "...".
    EXPECT_LE(compactPath(path, 3).size(), 2U);
    EXPECT_LE(compactPath(path, 8).size(), 7U);
}

}  // namespace
}  // namespace juanzhi
