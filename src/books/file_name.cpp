#include "books/file_name.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"
#include "text/character_rule.h"

namespace juanzhi {

namespace {

constexpr std::string_view ForbiddenInNames = "\\/:*?\"<>|";
constexpr unsigned char FullWidthLead = 0xA3;
constexpr std::string_view FullWidthSpace = "\xA1\xA1";

bool isControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

bool isBlank(std::string_view character) {
    return character == " " || character == FullWidthSpace;
}

// Windows takes these names for devices, whatever the letter case and
// whatever follows a dot: "con.txt" is the console.
constexpr std::string_view DeviceNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return upper(x) == upper(y); });
}

// A name whose part before its first dot (blanks at its end aside) is a
// device name gets "_" after that part: "CON" becomes "CON_", "nul.txt"
// "nul_.txt".
std::string withoutDeviceName(std::string name) {
    std::size_t stemEnd = 0;
    while (stemEnd < name.size() && name[stemEnd] != '.') {
        stemEnd += characterLengthAt(name, stemEnd);
    }
    std::size_t deviceEnd = stemEnd;
    while (deviceEnd > 0 && name[deviceEnd - 1] == ' ') {
        --deviceEnd;
    }
    const std::string_view stem = std::string_view(name).substr(0, deviceEnd);
    for (const std::string_view device : DeviceNames) {
        if (equalIgnoringCase(stem, device)) {
            name.insert(deviceEnd, 1, '_');
            break;
        }
    }
    return name;
}

}  // namespace

ByteText mendFileName(const ByteText& title) {
    const std::string_view in = title.bytes();
    std::string out;
    out.reserve(in.size());
    // Where each character of `out` starts, so both ends can be trimmed by
    // characters.
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < in.size();) {
        const std::size_t length = characterLengthAt(in, at);
        const auto byte = static_cast<unsigned char>(in[at]);
        const std::size_t start = out.size();
        if (length == 2) {
            out.append(in.substr(at, 2));
        } else if (isHighByte(byte) || isControl(byte)) {
            // A lead byte without its second byte would swallow the "." of
            // ".txt"; a control byte is no part of a name.
        } else if (ForbiddenInNames.find(static_cast<char>(byte)) != std::string_view::npos) {
            out.push_back(static_cast<char>(FullWidthLead));
            out.push_back(static_cast<char>(byte + 0x80));
        } else {
            out.push_back(static_cast<char>(byte));
        }
        if (out.size() > start) {
            starts.push_back(start);
        }
        at += length;
    }

    const auto character = [&](std::size_t index) {
        const std::size_t end = index + 1 < starts.size() ? starts[index + 1] : out.size();
        return std::string_view(out).substr(starts[index], end - starts[index]);
    };
    std::size_t first = 0;
    while (first < starts.size() && isBlank(character(first))) {
        ++first;
    }
    std::size_t last = starts.size();  // one past the last character kept
    while (last > first && (isBlank(character(last - 1)) || character(last - 1) == ".")) {
        --last;
    }
    if (first == last) {
        return {};
    }
    const std::size_t from = starts[first];
    const std::size_t to = last < starts.size() ? starts[last] : out.size();
    return ByteText(withoutDeviceName(out.substr(from, to - from)));
}

ByteText withoutTxtExtension(const ByteText& name) {
    // A '.' is never the second byte of a pair, so it ends the name.
    const std::string_view typed = name.bytes();
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    const bool hasExtension = typed.size() > 4 && typed[typed.size() - 4] == '.' &&
                              lower(typed[typed.size() - 3]) == 't' &&
                              lower(typed[typed.size() - 2]) == 'x' &&
                              lower(typed[typed.size() - 1]) == 't';
    return hasExtension ? ByteText(typed.substr(0, typed.size() - 4)) : name;
}

ByteText bookNameOf(const ByteText& path) {
    return withoutTxtExtension(fileNameOf(path));
}

}  // namespace juanzhi
