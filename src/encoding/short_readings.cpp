#include "encoding/short_readings.h"

#include <array>
#include <optional>
#include <string_view>

#include "encoding/common_characters.h"
#include "encoding/encoding.h"
#include "encoding/unicode.h"

namespace juanzhi {

namespace {

using Reading = ShortReading;
using common::rankOf;
using common::Table;

// Log-likelihoods of a character in its script's text, in tenths of a
// power of ten: the commonest 100 hanzi fill two fifths of a Chinese text,
// so each has about 0.4 / 100 of it, and the next 400 a third; the
// commonest 600 Hangul syllables nearly all of a Korean text; kana half of
// a Japanese one.
namespace weight {
constexpr std::int64_t Hanzi[5] = {-56, -20, -28, -36, -42};  // by rank; unlisted first
constexpr std::int64_t CommonHangul = -30;
constexpr std::int64_t Hangul = -50;
constexpr std::int64_t Kana = -16;
constexpr std::int64_t CommonKanji = -30;
constexpr std::int64_t Kanji = -45;
constexpr std::int64_t Punctuation = -20;  // full stops, commas, quotes, full-width ASCII
constexpr std::int64_t Rare = -60;         // symbols, half-width kana, extension areas
constexpr std::int64_t Accent = -17;       // an accented letter in a Western word
constexpr std::int64_t Mark = -25;         // ¡ ¿ « » “ ” … – beside Western text
constexpr std::int64_t Letter = -13;       // an ASCII letter in Western text
// A Russian text among a Chinese reader's books: a hundred to one against.
constexpr std::int64_t RussianText = -20;
constexpr std::int64_t Capital = -10;  // a capital letter at a word's start, beyond its letter
// Russian letters а-я by how common they are in its text (о a tenth of it,
// ъ a few in ten thousand).
constexpr std::int64_t Cyrillic[32] = {-11, -18, -13, -18, -15, -11, -21, -18, -11, -19, -15,
                                       -14, -15, -12, -10, -15, -13, -13, -12, -16, -25, -20,
                                       -23, -18, -21, -24, -34, -17, -18, -25, -22, -17};
}  // namespace weight

std::int64_t hanzi(Table table, unsigned code) {
    return weight::Hanzi[rankOf(table, code)];
}

// One character of a code page: its bytes and its weight.
struct Character {
    std::size_t bytes;
    std::int64_t weight;
};

// Reads the text as a code page whose characters `take` finds: ASCII bytes
// alone, and from every other byte the character it starts (nothing when
// the bytes there are none of the code page's: the reading does not fit,
// and it goes on at the next byte).
template <typename Take>
Reading readAs(const unsigned char* bytes, std::size_t size, Take take) {
    Reading reading;
    for (std::size_t at = 0; at < size;) {
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        const auto byte = [&](std::size_t offset) -> unsigned {
            return at + offset < size ? bytes[at + offset] : 0;
        };
        if (const std::optional<Character> character = take(byte)) {
            ++reading.characters;
            reading.score += character->weight;
            at += character->bytes;
        } else {
            reading.fits = false;
            ++at;
        }
    }
    return reading;
}

Reading readEucJp(const unsigned char* bytes, std::size_t size) {
    return readAs(bytes, size, [](auto byte) -> std::optional<Character> {
        const auto high = [&](std::size_t offset) {
            return byte(offset) >= 0xA1 && byte(offset) <= 0xFE;
        };
        const unsigned lead = byte(0);
        if (lead == 0x8E && byte(1) >= 0xA1 && byte(1) <= 0xDF) {
            return Character{2, weight::Rare};  // half-width katakana
        }
        if (lead == 0x8F && high(1) && high(2)) {
            return Character{3, weight::Rare};  // JIS X 0212's rare kanji
        }
        if (!high(0) || !high(1)) {
            return std::nullopt;
        }
        // Rows A1 and A3: punctuation and full-width letters; A4 and A5:
        // kana; A2, A6-A8: symbols, Greek, Cyrillic, box drawing.
        const unsigned trail = byte(1);
        const bool kana = (lead == 0xA4 && trail <= 0xF3) || (lead == 0xA5 && trail <= 0xF6);
        return Character{2, kana                                          ? weight::Kana
                            : lead == 0xA1 || lead == 0xA3                ? weight::Punctuation
                            : lead <= 0xA8                                ? weight::Rare
                            : rankOf(Table::EucJp, lead << 8 | trail) > 0 ? weight::CommonKanji
                                                                          : weight::Kanji};
    });
}

Reading readShiftJis(const unsigned char* bytes, std::size_t size) {
    return readAs(bytes, size, [](auto byte) -> std::optional<Character> {
        const unsigned lead = byte(0);
        if (lead >= 0xA1 && lead <= 0xDF) {
            return Character{1, weight::Rare};  // half-width katakana
        }
        const unsigned trail = byte(1);
        const bool leads = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        if (!leads || trail < 0x40 || trail == 0x7F || trail > 0xFC) {
            return std::nullopt;
        }
        // Row 81: punctuation; 82: full-width digits and letters, then
        // hiragana; 83: katakana, then Greek; 84-87: Cyrillic, symbols;
        // kanji from 88.
        const bool kana =
            (lead == 0x82 && trail >= 0x9F && trail <= 0xF1) || (lead == 0x83 && trail <= 0x96);
        return Character{2, kana                                             ? weight::Kana
                            : lead == 0x81 || lead == 0x82                   ? weight::Punctuation
                            : lead < 0x88                                    ? weight::Rare
                            : rankOf(Table::ShiftJis, lead << 8 | trail) > 0 ? weight::CommonKanji
                                                                             : weight::Kanji};
    });
}

// Russian in KOI8-R or Windows-1251: a byte a letter, lower case in one
// half of C0-FF and capitals in the other (the other way round in the two),
// so a word's bytes stay in one half but for its first. Its letters weigh
// by how common they are; a capital inside a word, or any other high byte,
// reads as a rare sign. A Chinese text's pairs spread over A1-FE, and their
// bytes below C0 are none of these letters.
Reading readCyrillic(const unsigned char* bytes, std::size_t size, bool koi8) {
    // KOI8-R's letters in its order, as offsets from а.
    constexpr std::array<unsigned char, 32> Koi8Order = {30, 0,  1,  22, 4,  5,  20, 3,  21, 8,  9,
                                                         10, 11, 12, 13, 14, 15, 31, 16, 17, 18, 19,
                                                         6,  2,  28, 27, 7,  24, 29, 25, 23, 26};
    // A letter's offset from а (ё as е), and whether it is a capital.
    struct Letter {
        unsigned offset;
        bool capital;
    };
    const auto letterOf = [&](unsigned byte) -> std::optional<Letter> {
        if (byte == (koi8 ? 0xA3U : 0xB8U) || byte == (koi8 ? 0xB3U : 0xA8U)) {
            return Letter{5, byte == (koi8 ? 0xB3U : 0xA8U)};
        }
        if (byte < 0xC0) {
            return std::nullopt;
        }
        const bool upperHalf = byte >= 0xE0;
        const unsigned index = byte & 0x1F;
        return Letter{koi8 ? Koi8Order[index] : index, koi8 ? upperHalf : !upperHalf};
    };
    Reading reading;
    bool russian = false;  // signs alone are no Russian text
    for (std::size_t at = 0; at < size; ++at) {
        const unsigned byte = bytes[at];
        if (byte < 0x80) {
            continue;
        }
        ++reading.characters;
        const std::optional<Letter> letter = letterOf(byte);
        if (!letter) {
            reading.score += weight::Rare;
            continue;
        }
        russian = true;
        const std::optional<Letter> before = at > 0 ? letterOf(bytes[at - 1]) : std::nullopt;
        const bool wordStart = !before;
        reading.score += !letter->capital ? weight::Cyrillic[letter->offset]
                         : wordStart || before->capital
                             ? weight::Cyrillic[letter->offset] + weight::Capital
                             : weight::Rare;
    }
    reading.fits = russian;
    return reading;
}

}  // namespace

Reading readGbk(const unsigned char* bytes, std::size_t size) {
    return readAs(bytes, size, [](auto byte) -> std::optional<Character> {
        const unsigned lead = byte(0);
        const unsigned trail = byte(1);
        if (lead == 0x80 || lead == 0xFF || trail < 0x30 || trail == 0x7F || trail == 0xFF ||
            (trail > 0x39 && trail < 0x40)) {
            return std::nullopt;
        }
        if (trail <= 0x39) {  // GB18030's four bytes
            const bool named = byte(2) >= 0x81 && byte(2) <= 0xFE && byte(3) >= 0x30 &&
                               byte(3) <= 0x39 && gb18030FourBytes(lead, trail, byte(2), byte(3));
            return named ? std::optional<Character>{{4, weight::Rare}} : std::nullopt;
        }
        // Box drawing next to more of it draws a line or a table, as
        // common in a text that has one as its punctuation.
        const auto box = [](unsigned l, unsigned t) {
            return (l == 0xA8 && t >= 0x40 && t <= 0x95) || (l == 0xA9 && t >= 0xA4 && t <= 0xEF);
        };
        if (box(lead, trail) && box(byte(2), byte(3))) {
            return Character{2, weight::Punctuation};
        }
        // Rows A1 and A3: punctuation and full-width ASCII; A2, A4-A9:
        // numbers, kana, Greek, Cyrillic, pinyin, box drawing.
        const bool symbols = lead >= 0xA1 && lead <= 0xA9 && trail >= 0xA1;
        return Character{2, !symbols                       ? hanzi(Table::Gbk, lead << 8 | trail)
                            : lead == 0xA1 || lead == 0xA3 ? weight::Punctuation
                                                           : weight::Rare};
    });
}

Reading readBig5(const unsigned char* bytes, std::size_t size) {
    return readAs(bytes, size, [](auto byte) -> std::optional<Character> {
        const unsigned lead = byte(0);
        const unsigned trail = byte(1);
        if (lead < 0xA1 || lead > 0xF9 || !((trail >= 0x40 && trail <= 0x7E) || trail >= 0xA1) ||
            trail == 0xFF) {
            return std::nullopt;
        }
        // The hanzi where GBK draws its double lines, written over and
        // over (汽汽汽汽): a line drawn in GBK, hardly ever Big5's text.
        if (drawingPair(lead, trail) && byte(2) == lead && byte(3) == trail) {
            return Character{2, weight::Rare};
        }
        // Row A1: punctuation; A2-A3: numbers, symbols, bopomofo, Greek.
        return Character{2, lead > 0xA3    ? hanzi(Table::Big5, lead << 8 | trail)
                            : lead == 0xA1 ? weight::Punctuation
                                           : weight::Rare};
    });
}

Reading readKorean(const unsigned char* bytes, std::size_t size) {
    return readAs(bytes, size, [](auto byte) -> std::optional<Character> {
        const unsigned lead = byte(0);
        const unsigned trail = byte(1);
        const bool fits = (trail >= 0x41 && trail <= 0x5A) || (trail >= 0x61 && trail <= 0x7A) ||
                          (trail >= 0x81 && trail <= 0xFE);
        if (lead == 0x80 || lead == 0xFF || !fits) {
            return std::nullopt;
        }
        const bool high = trail >= 0xA1;
        // EUC-KR: rows A1 and A3 punctuation and full-width ASCII, A2 and
        // A4-AF symbols, jamo, kana, Cyrillic; B0-C8 Hangul; CA-FD hanja.
        // CP949 puts the Hangul that EUC-KR lacks below them.
        const bool syllable = (lead >= 0xB0 && lead <= 0xC8 && high) || (lead <= 0xC6 && !high);
        const bool symbols = lead >= 0xA1 && lead <= 0xAF && high;
        return Character{2, symbols && (lead == 0xA1 || lead == 0xA3)     ? weight::Punctuation
                            : rankOf(Table::Cp949, lead << 8 | trail) > 0 ? weight::CommonHangul
                            : syllable                                    ? weight::Hangul
                                                                          : weight::Rare};
    });
}

// Windows-1252 (Latin-1 but for its row 0x80-0x9F): every byte a
// character of its own. An accented letter beside an ASCII letter is part
// of a word, and a common mark (¡ « “ … – °) beside ASCII sets words
// apart, as Western text has them; the same bytes among other high bytes,
// as a Chinese text's pairs put them, or the rare signs (¬ ¤ ¦ ±), read as
// a rare run of symbols. An ASCII letter or sign right after a high byte,
// which the Chinese readings take as the second byte of a pair, is a
// character of its own here.
Reading readWestern(const unsigned char* bytes, std::size_t size) {
    constexpr std::string_view CommonMarks =
        "\x80\x85\x91\x92\x93\x94\x96\x97"
        "\xA1\xA3\xA7\xA9\xAA\xAB\xAE\xB0\xB4\xB7\xBA\xBB\xBF";
    Reading reading;
    for (std::size_t at = 0; at < size; ++at) {
        const unsigned byte = bytes[at];
        if (byte < 0x80) {
            if (at > 0 && bytes[at - 1] >= 0x80 && byte >= 0x40 && byte <= 0x7E) {
                reading.score += weight::Letter;
            }
            continue;
        }
        if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) {
            reading.fits = false;  // no character in Windows-1252, a control in Latin-1
            continue;
        }
        const bool letter = (byte >= 0xC0 && byte != 0xD7 && byte != 0xF7) || byte == 0x8A ||
                            byte == 0x8C || byte == 0x8E || byte == 0x9A || byte == 0x9C ||
                            byte == 0x9E || byte == 0x9F;
        const unsigned char before = at > 0 ? bytes[at - 1] : '\n';
        const unsigned char after = at + 1 < size ? bytes[at + 1] : '\n';
        const bool word = isAsciiLetter(before) || isAsciiLetter(after);
        const bool apart = before < 0x80 || after < 0x80;
        const bool mark = CommonMarks.find(static_cast<char>(byte)) != std::string_view::npos;
        ++reading.characters;
        reading.score += letter && word  ? weight::Accent
                         : mark && apart ? weight::Mark
                                         : weight::Rare;
    }
    return reading;
}

Reading readJapanese(const unsigned char* bytes, std::size_t size) {
    const Reading eucJp = readEucJp(bytes, size);
    const Reading shiftJis = readShiftJis(bytes, size);
    return !shiftJis.fits || (eucJp.fits && eucJp.score >= shiftJis.score) ? eucJp : shiftJis;
}

Reading readRussian(const unsigned char* bytes, std::size_t size) {
    const Reading koi8 = readCyrillic(bytes, size, true);
    const Reading windows1251 = readCyrillic(bytes, size, false);
    Reading russian = koi8.score >= windows1251.score ? koi8 : windows1251;
    russian.score += weight::RussianText;
    return russian;
}

std::int64_t weighChineseUnit(char16_t unit) {
    if (unit >= 0x4E00 && unit <= 0x9FFF) {
        const auto gbk = encodeText(Charset::Gbk, std::u16string_view(&unit, 1));
        return gbk && gbk->size() == 2
                   ? hanzi(Table::Gbk, static_cast<unsigned char>((*gbk)[0]) << 8 |
                                           static_cast<unsigned char>((*gbk)[1]))
                   : weight::Rare;
    }
    // Dashes, quotes and box drawing (─ │ ┼) too: a drawn line is as
    // likely as a run of %.
    const bool punctuation =
        (unit >= 0x20 && unit <= 0x7E) || unit == 0x0A || unit == 0x0D ||
        (unit >= 0x2010 && unit <= 0x2027) || (unit >= 0x2500 && unit <= 0x257F) ||
        (unit >= 0x3000 && unit <= 0x303F) || (unit >= 0xFF00 && unit <= 0xFFEF);
    return punctuation ? weight::Punctuation : weight::Rare;
}

}  // namespace juanzhi
