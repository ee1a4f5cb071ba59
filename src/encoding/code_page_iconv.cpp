// The code-page conversions through the C library's iconv.
#include <iconv.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

#include "encoding/code_page.h"

namespace juanzhi {

namespace {

enum class Direction {
    Utf8ToCodePage,
    CodePageToUtf8,
    Utf16ToCodePage,
    CodePageToUtf16,
    Utf16ToBig5,
    Big5ToUtf16,
};

constexpr const char* CodePage = "GB18030";
// Big5 as Windows has it (code page 950), so books read alike on both.
constexpr const char* Big5 = "CP950";
constexpr const char* Utf8 = "UTF-8";
// char16_t units in the host's byte order.
constexpr const char* Utf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// Opened on first use: each opening loads the C library's module for its
// charsets, which a run that never meets the charset need not wait for.
class Converter {
  public:
    Converter(const char* to, const char* from) : to_(to), from_(from) {}
    ~Converter() {
        if (isOpen()) {
            iconv_close(handle_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The converted bytes, or nothing when any input byte cannot be
    // converted: iconv stops there with EILSEQ or, for a sequence cut off at
    // the end, EINVAL.
    std::optional<std::string> convert(std::string_view input) {
        if (!tried_) {
            tried_ = true;
            handle_ = iconv_open(to_, from_);
        }
        if (!isOpen()) {
            return std::nullopt;
        }
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state

        std::string output(input.size() * 2 + 16, '\0');
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        std::size_t written = 0;
        while (true) {
            char* out = output.data() + written;
            std::size_t outLeft = output.size() - written;
            const std::size_t result = iconv(handle_, &in, &inLeft, &out, &outLeft);
            written = output.size() - outLeft;
            if (result != static_cast<std::size_t>(-1)) {
                break;
            }
            if (errno != E2BIG) {
                return std::nullopt;
            }
            output.resize(output.size() * 2);
        }
        output.resize(written);
        return output;
    }

  private:
    bool isOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    const char* to_;
    const char* from_;
    bool tried_ = false;
    iconv_t handle_ = reinterpret_cast<iconv_t>(-1);
};

// One per thread and direction.
std::optional<std::string> convert(Direction direction, std::string_view input) {
    thread_local std::array<Converter, 6> converters{
        Converter(CodePage, Utf8),  Converter(Utf8, CodePage), Converter(CodePage, Utf16),
        Converter(Utf16, CodePage), Converter(Big5, Utf16),    Converter(Utf16, Big5)};
    return converters[static_cast<std::size_t>(direction)].convert(input);
}

std::u16string toUnits(const std::string& bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), units.size() * 2);
    return units;
}

}  // namespace

std::optional<std::u16string> legacyToUtf16(LegacyCodePage codePage, std::string_view bytes) {
    const auto converted = convert(
        codePage == LegacyCodePage::Big5 ? Direction::Big5ToUtf16 : Direction::CodePageToUtf16,
        bytes);
    if (!converted) {
        return std::nullopt;
    }
    return toUnits(*converted);
}

std::optional<std::string> utf16ToLegacy(LegacyCodePage codePage, std::u16string_view utf16) {
    const std::string_view bytes(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2);
    return convert(
        codePage == LegacyCodePage::Big5 ? Direction::Utf16ToBig5 : Direction::Utf16ToCodePage,
        bytes);
}

std::optional<std::string> codePageToUtf8(const ByteText& text) {
    return convert(Direction::CodePageToUtf8, text.bytes());
}

std::optional<ByteText> utf8ToCodePage(std::string_view utf8) {
    if (utf8.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    auto converted = convert(Direction::Utf8ToCodePage, utf8);
    if (!converted) {
        return std::nullopt;
    }
    return ByteText::fromBuffer(std::move(*converted));
}

std::optional<std::u16string> codePageToUtf16(const ByteText& text) {
    const auto converted = convert(Direction::CodePageToUtf16, text.bytes());
    if (!converted) {
        return std::nullopt;
    }
    return toUnits(*converted);
}

std::optional<ByteText> utf16ToCodePage(std::u16string_view utf16) {
    if (utf16.find(u'\0') != std::u16string_view::npos) {
        return std::nullopt;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2);
    auto converted = convert(Direction::Utf16ToCodePage, bytes);
    if (!converted) {
        return std::nullopt;
    }
    return ByteText::fromBuffer(std::move(*converted));
}

bool codePageReachesAllOfUnicode() {
    return true;
}

}  // namespace juanzhi
