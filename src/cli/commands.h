#pragma once

#include <optional>
#include <ostream>
#include <vector>

#include "books/insert.h"
#include "books/split.h"
#include "encoding/encoding.h"
#include "text/byte_text.h"

namespace juanzhi::cli {

// What the program's run ends with, for the shell.
enum ExitCode : int {
    AllDone = 0,
    SomeBooksFailed = 1,  // the others were done
    UsageError = 2,       // nothing was done
    ReportLost = 3,       // the report could not be written: the run stopped at a book
};

// Where the commands write: one line per book on `out`, failures with their
// reasons on `err`, where a progress line goes too when it is a terminal.
struct Console {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;
};

// UTF-8 as the report shows it: each character that would act on the
// terminal or break the line (controls, line breaks, direction marks) as
// its escape.
std::string escaped(std::string_view utf8);

// The jobs, each over one `books` operation, with paths and texts
// already in the code page. Each returns the exit code of its run. `from`:
// the encoding the user named for the books, taken instead of one found.
int renameCommand(const std::vector<ByteText>& books, std::optional<Encoding> from,
                  const Console& console);
// Without an encoding, the output takes the first book's.
int mergeCommand(const std::vector<ByteText>& books, const ByteText& output,
                 std::optional<Encoding> encoding, std::optional<Encoding> from,
                 const Console& console);
// Without a name, the pieces are named after the book's title. With
// `list`, it only says what it would write: the chapters, the lines that
// looked like headings but were not taken, what to look at, the pieces.
// What a split does about files already there: replace those of its
// pieces' names, and remove an earlier split's pieces it did not replace.
struct SplitOver {
    bool overwrite = false;
    bool removeOld = false;
};
int splitCommand(const ByteText& book, const std::optional<ByteText>& name, Numbering numbering,
                 const ByteText& folder, std::optional<Encoding> from, const Console& console,
                 const SplitOptions& options = {}, bool list = false, SplitOver over = {});
int replaceCommand(const std::vector<ByteText>& books, const ByteText& search,
                   const ByteText& replacement, std::optional<Encoding> from,
                   const Console& console);
int insertCommand(const std::vector<ByteText>& books, InsertPlaces places, const ByteText& content,
                  std::optional<Encoding> from, const Console& console);
// One line a book: its encoding and how sure that is.
int detectCommand(const std::vector<ByteText>& books, const Console& console);
int convertCommand(const std::vector<ByteText>& books, Encoding encoding,
                   std::optional<Encoding> from, const Console& console);

}  // namespace juanzhi::cli
