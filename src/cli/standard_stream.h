#pragma once

#include <array>
#include <ostream>
#include <streambuf>

#include "platform/platform_process.h"

namespace juanzhi::cli {

// An output stream over the program's standard output or error, written
// through the platform, so that a Windows console shows the UTF-8 lines in
// Chinese. Text is gathered and written out at each flush; a character is
// never cut between two writes.
class StandardStream : public std::ostream {
  public:
    explicit StandardStream(platform::StandardStream stream);
    ~StandardStream() override;

  private:
    class Buffer : public std::streambuf {
      public:
        explicit Buffer(platform::StandardStream stream);

      protected:
        int_type overflow(int_type byte) override;
        int sync() override;

      private:
        // Writes out what is gathered, all but a character cut off at its end
        // when `whole` is false.
        bool writeOut(bool whole);

        platform::StandardStream stream_;
        std::array<char, 4096> gathered_{};
    };

    Buffer buffer_;
};

}  // namespace juanzhi::cli
