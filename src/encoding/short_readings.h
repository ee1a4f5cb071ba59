#pragma once

#include <cstddef>
#include <cstdint>

namespace juanzhi {

// A short text read in one code page it could be in: how likely its
// characters are in that code page's script, in tenths of a power of ten.
// Read in the right one, a text is mostly common characters; in a wrong
// one, rare characters and stray symbols. ASCII bytes weigh nothing.
struct ShortReading {
    bool fits = true;              // every byte belongs to one of its characters
    std::uint64_t characters = 0;  // characters of high bytes
    std::int64_t score = 0;        // the sum of their log-likelihoods, all below zero
};

ShortReading readGbk(const unsigned char* bytes, std::size_t size);
ShortReading readBig5(const unsigned char* bytes, std::size_t size);
// EUC-KR, and CP949's Hangul beyond it.
ShortReading readKorean(const unsigned char* bytes, std::size_t size);
// EUC-JP or Shift-JIS, whichever fits better.
ShortReading readJapanese(const unsigned char* bytes, std::size_t size);
// Windows-1252 and Latin-1.
ShortReading readWestern(const unsigned char* bytes, std::size_t size);
// KOI8-R or Windows-1251, whichever fits better; a Russian text is taken
// as far less likely than a Chinese one in a Chinese reader's books.
ShortReading readRussian(const unsigned char* bytes, std::size_t size);

// A UTF-16 unit as a Chinese text would have it: hanzi by how common they
// are, ASCII, full-width and drawing punctuation as punctuation, the rest
// as rare.
std::int64_t weighChineseUnit(char16_t unit);

// GBK's double-line box drawing (═ ║ ╔ ╬ ╳ ▁…), where Big5 has frequent
// hanzi with trails 0x40-0x7E.
constexpr bool drawingPair(unsigned lead, unsigned trail) {
    return lead == 0xA8 && trail >= 0x40 && trail <= 0x7E;
}

constexpr bool isAsciiLetter(unsigned char byte) {
    return (byte | 0x20U) >= 'a' && (byte | 0x20U) <= 'z';
}

}  // namespace juanzhi
