#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace juanzhi::cli {

// How many columns a UTF-8 text takes on a terminal: a Chinese character
// (or any wide one) two, any other character one.
std::size_t terminalColumns(std::string_view utf8);

// One entry of the help: `name` indented by two columns and padded to
// `column`, then `description`, wrapped at `width` columns and continued
// under itself. A name too long for its room takes a line of its own.
// Chinese breaks between any two characters, but never before closing
// punctuation; other words break at spaces.
std::string helpEntry(std::string_view name, std::string_view description, std::size_t column,
                      std::size_t width = 80);

}  // namespace juanzhi::cli
