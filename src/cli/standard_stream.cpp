/*
 * Gathers stream output in a fixed buffer and hands it to the platform writer. When the buffer
 * fills, overflow writes all but the lead bytes of an unfinished UTF-8 character and keeps those
 * at the buffer's front. On flush, sync writes everything. The stream owns its buffer and flushes
 * it in its destructor.
 */
#include "cli/standard_stream.h"
#include "platform/platform_process.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace juanzhi::cli {

namespace {

// How many bytes at the end of `bytes` start a UTF-8 character that does
// not end there.
std::size_t cutCharacterBytes(std::string_view bytes) {
    // A character is at most four bytes, so a cut one leaves at most three at the end. For
    // example, text ending E4 B8 finds lead E4 at back 2; its length 3 exceeds 2, so 2 bytes are
    // kept.
    const std::size_t look = std::min<std::size_t>(bytes.size(), 3);
    for (std::size_t back = 1; back <= look; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;  // a continuation byte: look further back
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

}  // namespace

StandardStream::Buffer::Buffer(platform::StandardStream stream) : stream_(stream) {
    setp(gathered_.data(), gathered_.data() + gathered_.size());
}

bool StandardStream::Buffer::writeOut(bool whole) {
    const std::string_view all(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    const std::size_t kept = whole ? 0 : cutCharacterBytes(all);
    const bool written = platform::writeToStandardStream(stream_, all.substr(0, all.size() - kept));
    // Moves the kept bytes to the front so the next write starts with the whole character.
    std::memmove(gathered_.data(), all.data() + all.size() - kept, kept);
    setp(gathered_.data(), gathered_.data() + gathered_.size());
    pbump(static_cast<int>(kept));
    return written;
}

StandardStream::Buffer::int_type StandardStream::Buffer::overflow(int_type byte) {
    if (!writeOut(false)) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(byte, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(byte);
        pbump(1);
    }
    return traits_type::not_eof(byte);
}

int StandardStream::Buffer::sync() {
    return writeOut(true) ? 0 : -1;
}

StandardStream::StandardStream(platform::StandardStream stream)
    : std::ostream(nullptr), buffer_(stream) {
    rdbuf(&buffer_);
}

StandardStream::~StandardStream() {
    flush();
}

}  // namespace juanzhi::cli
