// The process and its surroundings on POSIX systems: its program and
// arguments, its standard streams, and the system's own words for an error.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "encoding/code_page.h"
#include "platform/file_error.h"
#include "platform/platform_process.h"

namespace juanzhi::platform {

namespace {

// `text` in `charset` as UTF-8; nothing where it does not convert whole.
std::optional<std::string> toUtf8(const std::string& text, const char* charset) {
    const iconv_t converter = ::iconv_open("UTF-8", charset);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    const std::size_t done = ::iconv(converter, &in, &inLeft, &to, &outLeft);
    ::iconv_close(converter);
    if (done == static_cast<std::size_t>(-1) || inLeft != 0) {
        return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
}

std::string errnoWords(int code, locale_t locale) {
    std::string words = ::strerror_l(code, locale);
    if (auto utf8 = toUtf8(words, ::nl_langinfo_l(CODESET, locale))) {
        return *utf8;
    }
    return {};
}

}  // namespace

std::string systemWords(int systemCode) {
    if (systemCode == 0) {
        return {};
    }
    // The user's language where the system speaks it, else the system's
    // plain words; made once, as strerror_l needs a locale that lives on.
    static const locale_t users = ::newlocale(LC_ALL_MASK, "", nullptr);
    static const locale_t plain = ::newlocale(LC_ALL_MASK, "C", nullptr);
    std::string words = users ? errnoWords(systemCode, users) : std::string();
    if (words.empty() && plain) {
        words = errnoWords(systemCode, plain);
    }
    if (words.rfind("Unknown error", 0) == 0) {
        return {};
    }
    while (!words.empty() && (words.back() == '.' || words.back() == ' ')) {
        words.pop_back();
    }
    return words;
}

std::optional<ByteText> executablePath() {
    std::string buffer(256, '\0');
    while (true) {
        const ssize_t got = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (got < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(got) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(got));
            return utf8ToCodePage(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool setWorkingDirectory(const ByteText& folder) {
    // Paths are handed to the OS as UTF-8.
    const auto native = folder.empty() ? std::nullopt : codePageToUtf8(folder);
    return native && ::chdir(native->c_str()) == 0;
}

std::vector<std::string> commandLineArguments(int argc, char* argv[]) {
    return {argv, argv + argc};
}

bool standardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

bool writeToStandardStream(StandardStream stream, std::string_view utf8) {
    const int fd = stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
    while (!utf8.empty()) {
        const ssize_t put = ::write(fd, utf8.data(), utf8.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        utf8.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

void prepareProcess() {
    // A standard descriptor left closed by whoever started the program
    // would be taken by the first book opened, and the report written into
    // it: each is held open on /dev/null before any book is opened.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // The lower descriptors are open, so this one takes the gap.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            std::_Exit(127);  // better nothing done than a book written wrong
        }
    }
    // A write past the file-size limit, or into a closed pipe, fails with
    // its own error, which is reported, instead of ending the process
    // between two books.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace juanzhi::platform
