#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "encoding/encoding.h"

namespace juanzhi::testing {

// A text written in UTF-8 in the test, as the bytes of `charset`.
inline std::string encoded(Charset charset, std::string_view utf8) {
    const auto text = decodeText(Charset::Utf8, utf8);
    if (!text) {
        throw std::invalid_argument("not UTF-8");
    }
    const auto bytes = encodeText(charset, *text);
    if (!bytes) {
        throw std::invalid_argument("no form in that charset");
    }
    return *bytes;
}

// The same with the encoding's byte-order mark, if it has one.
inline std::string encoded(Encoding encoding, std::string_view utf8) {
    return std::string(byteOrderMark(encoding)) + encoded(encoding.charset, utf8);
}

// Bytes of `charset` read back as UTF-8, for comparing results as text.
inline std::string asUtf8(Charset charset, std::string_view bytes) {
    const auto text = decodeText(charset, bytes);
    if (!text) {
        return "<undecodable>";
    }
    return *encodeText(Charset::Utf8, *text);
}

}  // namespace juanzhi::testing
