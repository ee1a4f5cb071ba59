#pragma once

// The process and its standard streams, behind the same door to the OS as
// the files (platform.h); implemented in the same file per platform.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/byte_text.h"

namespace juanzhi::platform {

// The full path of the running program's own file.
std::optional<ByteText> executablePath();

bool setWorkingDirectory(const ByteText& folder);

// The program's command-line arguments in UTF-8, the program's name first.
// Windows hands main() its arguments in the ANSI code page, so there they
// are asked of the OS in UTF-16 instead.
std::vector<std::string> commandLineArguments(int argc, char* argv[]);

// Whether standard error goes to a terminal, where a line may be redrawn.
bool standardErrorIsTerminal();

// Writes UTF-8 text to standard output or standard error: as it is to a
// file or a pipe; to a Windows console in UTF-16, so Chinese shows whatever
// the console's code page. False when it could not all be written.
enum class StandardStream { Output, Error };
bool writeToStandardStream(StandardStream stream, std::string_view utf8);

// Sets the process up before any book is opened: the standard streams are
// open (a closed one is held on the null device, so no book can take its
// place), and limits end in reported failures rather than signals: a write
// past the largest file allowed, or into a closed pipe, fails with its error.
void prepareProcess();

}  // namespace juanzhi::platform
