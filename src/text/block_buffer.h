#pragma once

#include <cstddef>
#include <memory>

#include "text/block_size.h"

namespace juanzhi {

// Room for one block of a book, with the few bytes of a character cut by
// the block before it in front. One serves book after book of a batch. Its
// memory is taken at first use and never cleared: reads fill what is used,
// and clearing a block first would cost as much as reading it.
class BlockBuffer {
  public:
    // A character cut by a block's end: at most four bytes in any encoding.
    static constexpr std::size_t MostCarried = 4;
    static constexpr std::size_t Size = BlockBytes + MostCarried;

    char* data() {
        if (!bytes_) {
            bytes_.reset(new char[Size]);
        }
        return bytes_.get();
    }
    static constexpr std::size_t size() { return Size; }

  private:
    std::unique_ptr<char[]> bytes_;
};

}  // namespace juanzhi
