/*
 * Prepares the process, wraps standard output and error in platform-written streams, and returns
 * the command-line runner's result for the arguments and a console of both streams.
 */
#include "cli/command_line.h"
#include "cli/standard_stream.h"
#include "platform/platform.h"
#include "platform/platform_process.h"

int main(int argc, char* argv[]) {
    using namespace juanzhi;
    platform::prepareProcess();
    cli::StandardStream out(platform::StandardStream::Output);
    cli::StandardStream err(platform::StandardStream::Error);
    // Errors show at once, as standard error always has.
    err.setf(std::ios::unitbuf);
    const cli::Console console{out, err, platform::standardErrorIsTerminal()};
    return cli::runCommandLine(platform::commandLineArguments(argc, argv), console);
}
