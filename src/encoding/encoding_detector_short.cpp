// Short texts, read character by character in every code page they could
// be in, where the counts of a long book are too few to tell.

#include <algorithm>
#include <array>
#include <optional>

#include "encoding/encoding.h"
#include "encoding/encoding_detector.h"
#include "encoding/short_readings.h"

namespace juanzhi {

EncodingDetector::Readings EncodingDetector::readings() const {
    Readings all;
    // A short text without zero bytes is all in head_.
    if (unitsState_ != UnitsState::Pending || head_.size() != bytes_ ||
        pairCounts_.pairs >= ShortPairs) {
        return all;
    }
    const auto* const bytes = reinterpret_cast<const unsigned char*>(head_.data());
    const std::size_t size = head_.size();
    all.known = true;
    all.gbk = readGbk(bytes, size);
    all.big5 = readBig5(bytes, size);
    all.korean = readKorean(bytes, size);
    all.western = readWestern(bytes, size);
    all.cyrillic = readRussian(bytes, size);
    all.japanese = readJapanese(bytes, size);
    return all;
}

Detection EncodingDetector::weighedShort(const Detection& decided) const {
    const Readings all = readings();
    // Western letters and UTF-8 are not read here: their word stands.
    if (!all.known || decided.rival == Rival::Western || decided.rival == Rival::Utf8) {
        return decided;
    }
    const bool big5 = decided.encoding.charset == Charset::Big5;
    const Reading& own = big5 ? all.big5 : all.gbk;
    struct Other {
        Rival rival;
        const Reading& reading;
    };
    const std::array<Other, 5> others{{{big5 ? Rival::Gbk : Rival::Big5, big5 ? all.gbk : all.big5},
                                       {Rival::Korean, all.korean},
                                       {Rival::Japanese, all.japanese},
                                       {Rival::Western, all.western},
                                       {Rival::Cyrillic, all.cyrillic}}};
    const Other* best = nullptr;
    for (const Other& other : others) {
        if (other.reading.fits && (best == nullptr || other.reading.score > best->reading.score)) {
            best = &other;
        }
    }
    // A text whose only high byte is cut off at its end tells nothing.
    const bool told = own.fits || own.characters > 0;
    if (told && (best == nullptr || best->reading.score + ShortMargin <= own.score)) {
        if (!own.fits) {
            return decided;  // cut inside its last character: jobs say so
        }
        // Far ahead of every other reading: what the counts could not
        // tell, the characters do.
        return decided.certainty == Certainty::Unsure || decided.certainty == Certainty::Assumed
                   ? Detection{decided.encoding, Certainty::Likely}
                   : decided;
    }
    if (best == nullptr) {
        return decided;  // no reading fits, and its own tells nothing: cut short
    }
    // As likely in the other Chinese code page, far ahead of Hangul, kana
    // and Western letters: it is in that one.
    const bool otherChinese = best->rival == Rival::Big5 || best->rival == Rival::Gbk;
    const bool clear =
        otherChinese && own.score + ShortMargin <= best->reading.score &&
        std::all_of(others.begin() + 1, others.end(), [&](const Other& other) {
            return !other.reading.fits || other.reading.score + ShortMargin <= best->reading.score;
        });
    if (clear) {
        return {{big5 ? Charset::Gbk : Charset::Big5, false}, Certainty::Likely};
    }
    // The counts' rival, where they named one, is the likelier.
    return {decided.encoding, Certainty::Unsure, Unreadable::None,
            decided.rival != Rival::None ? decided.rival : best->rival};
}

bool EncodingDetector::orderBelied(bool little) const {
    if (unitsState_ == UnitsState::Read) {
        const std::uint64_t telling = units_ - asciiPairs_;
        const std::uint64_t own = textUnits_[little ? 0 : 1];
        const std::uint64_t other = textUnits_[little ? 1 : 0];
        // The mark's own unit fits only the order it says.
        if (telling >= 4 && other * 100 >= (telling - 1) * 95 && own * 2 <= other) {
            return true;  // text the other way round, not this one
        }
        if (own * 100 < telling * 95 || other * 100 < telling * 95) {
            return false;
        }
    }
    // Both orders fit: a short text tells by how common its hanzi are.
    const std::optional<Charset> order = utf16ByCharacters();
    return order && *order != (little ? Charset::Utf16Le : Charset::Utf16Be);
}

std::optional<Charset> EncodingDetector::utf16ByCharacters() const {
    if (start_.size() != bytes_ || bytes_ % 2 != 0) {
        return std::nullopt;  // not all at hand
    }
    std::int64_t little = 0;
    std::int64_t big = 0;
    for (std::size_t at = 0; at + 1 < start_.size(); at += 2) {
        const auto first = static_cast<unsigned char>(start_[at]);
        const auto second = static_cast<unsigned char>(start_[at + 1]);
        little += weighChineseUnit(static_cast<char16_t>(first | second << 8));
        big += weighChineseUnit(static_cast<char16_t>(first << 8 | second));
    }
    if (little >= big + ShortMargin) {
        return Charset::Utf16Le;
    }
    if (big >= little + ShortMargin) {
        return Charset::Utf16Be;
    }
    return std::nullopt;
}

Rival EncodingDetector::gbkRival() const {
    const PairCounts& counts = pairCounts_;
    const bool big5Possible = counts.notBig5 == 0;
    // Big5 takes every pair GBK's text of common characters has; its own
    // trails 0x40-0x7E and frequent rows outside GB2312's hanzi tell it.
    const bool big5Hint = big5Possible && (counts.lowTrails > 0 || counts.big5Only > counts.gbOnly);
    // Kana, a letter's accent, Hangul between spaces: each is a sign of a
    // code page whose bytes GBK also takes, enough in a short text. (EUC-JP's
    // kana rows are Big5's frequent hanzi: Big5 first, where it fits.)
    if (counts.kana > 0 || (counts.eucKana > 0 && !big5Hint)) {
        return Rival::Japanese;
    }
    // A few accented letters in UTF-8 (leads C2-C5: Latin-1 and Latin
    // Extended-A), or Greek or Russian ones (CE-D1), which GBK reads as a
    // pair each.
    if (!utf8RuledOut_ && utf8Breaks_ == 0 && letterUtf8()) {
        return Rival::Utf8;
    }
    const ShortText text = shortText();
    if ((counts.latin > 0 && counts.latin * 8 >= counts.pairs) ||
        (text.insideWords > 0 && text.insideWords * 8 >= counts.pairs)) {
        return Rival::Western;
    }
    // A word or two of Hangul is a word or two of hanzi as GBK: only a
    // hanzi past Hangul's rows tells them apart.
    if (counts.pastHangul == 0 && counts.hangul > 0 &&
        (counts.afterSpace > 0 || counts.hangul >= 8 ||
         (counts.hangul >= 2 && counts.hangul == counts.pairs && counts.pairs <= 8))) {
        return Rival::Korean;
    }
    // A box-drawing character or two among hanzi draw no table: Big5 has
    // frequent hanzi there.
    if (big5Hint || (big5Possible && text.boxes > 0 && text.boxes * 2 <= counts.pairs)) {
        return Rival::Big5;
    }
    // Few of GB2312's common characters: GBK's rare or private ones, or
    // another code page's. Big5 would have shown its trails above; hanja in
    // EUC-KR fall there.
    const std::uint64_t rare = text.rare + (counts.pairs - counts.gbHanzi - counts.gbPunctuation);
    if (rare * 2 > counts.pairs) {
        return Rival::Korean;
    }
    return Rival::None;
}

EncodingDetector::ShortText EncodingDetector::shortText() const {
    ShortText text;
    // A short text without zero bytes is all in head_.
    if (unitsState_ != UnitsState::Pending || head_.size() != bytes_) {
        return text;
    }
    const auto* const bytes = reinterpret_cast<const unsigned char*>(head_.data());
    const std::size_t size = head_.size();
    for (std::size_t at = 0; at + 1 < size;) {
        const unsigned lead = bytes[at];
        if (lead < 0x81) {
            ++at;
            continue;
        }
        const unsigned trail = bytes[at + 1];
        // A pair between two ASCII letters: an accented letter inside a
        // Western word, which a Chinese text hardly ever has.
        text.insideWords +=
            at > 0 && at + 2 < size && isAsciiLetter(bytes[at - 1]) && isAsciiLetter(bytes[at + 2])
                ? 1U
                : 0U;
        text.boxes += lead == 0xA9 && trail >= 0xA4 && trail <= 0xEF ? 1U : 0U;
        // GB2312's second level, and GBK's private areas.
        text.rare += lead >= 0xD8 && lead <= 0xF7 && trail >= 0xA1 ? 1U : 0U;
        at += 2;
    }
    return text;
}

bool EncodingDetector::letterUtf8() const {
    if (unitsState_ != UnitsState::Pending || head_.size() != bytes_) {
        return false;
    }
    // The text is well-formed UTF-8 here: each lead is followed by its one
    // trail. Russian ends at D1 9F; past it, old Cyrillic letters.
    const auto* const bytes = reinterpret_cast<const unsigned char*>(head_.data());
    for (std::size_t at = 0; at < head_.size(); ++at) {
        const unsigned lead = bytes[at];
        if (lead < 0x80) {
            continue;
        }
        const unsigned trail = at + 1 < head_.size() ? bytes[at + 1] : 0;
        const bool letter = (lead >= 0xC2 && lead <= 0xC5) || lead == 0xCE || lead == 0xCF ||
                            lead == 0xD0 || (lead == 0xD1 && trail <= 0x9F);
        if (!letter) {
            return false;
        }
        ++at;
    }
    return true;
}

std::optional<Charset> clearlyInOtherChinese(std::string_view text, Charset book) {
    const bool big5 = book == Charset::Big5;
    if (!big5 && book != Charset::Gbk && book != Charset::Gb18030) {
        return std::nullopt;
    }
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (!big5) {
        // A line of a table drawn in GBK (│ and ─ on their own, Big5's
        // frequent hanzi) or of kana quoted in it reads as Big5's hanzi.
        std::size_t pairs = 0;
        std::size_t kana = 0;
        for (std::size_t at = 0; at + 1 < text.size();) {
            const unsigned lead = bytes[at];
            const unsigned trail = bytes[at + 1];
            if (lead < 0x81) {
                ++at;
                continue;
            }
            if ((lead == 0xA9 && trail >= 0xA4 && trail <= 0xEF) || drawingPair(lead, trail)) {
                return std::nullopt;
            }
            ++pairs;
            kana += lead == 0xA4 || lead == 0xA5 ? 1U : 0U;
            at += 2;
        }
        if (kana > 0 && kana * 4 >= pairs) {
            return std::nullopt;
        }
    }
    const ShortReading gbk = readGbk(bytes, text.size());
    const ShortReading big5Reading = readBig5(bytes, text.size());
    const ShortReading& own = big5 ? big5Reading : gbk;
    const ShortReading& other = big5 ? gbk : big5Reading;
    if (other.fits && other.score >= own.score + EncodingDetector::ShortMargin) {
        return big5 ? Charset::Gbk : Charset::Big5;
    }
    return std::nullopt;
}

}  // namespace juanzhi
