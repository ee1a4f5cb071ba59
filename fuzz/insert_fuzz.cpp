// insertIntoBooks on one book. A plain-text book (nothing but 0x1A after
// its stop) gets the content and CR LF right after its first LF (after its
// text when it has none) and/or CR LF, the content and CR LF where its text
// ends (in front of a run of end-of-text marks), in that order; any other book is reported and
// stays as it was, and so is a book that is no text at all or cannot hold the content. Books in
// another encoding than one read by pairs are left to the encodings' tests. No passing file is left
// behind.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "books/insert.h"
#include "fuzz_support.h"

namespace {

using namespace fuzz;

std::string naiveInsert(std::string book, juanzhi::InsertPlaces places, std::string_view content) {
    const std::string line = std::string(content) + "\r\n";
    // Where the book's own text ends (in front of a run of end-of-text
    // marks); the content may hold such a mark itself.
    std::size_t textEnd = naiveTextLength(book);
    if (places.secondLine) {
        // After the first line break of the text; without one, where the
        // text ends.
        const std::size_t lineBreak = naiveFind(book.substr(0, textEnd), "\n");
        book.insert(lineBreak == std::string::npos ? textEnd : lineBreak + 1, line);
        textEnd += line.size();
    }
    if (places.endOfFile) {
        book.insert(textEnd, "\r\n" + line);
    }
    return book;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto flags = input.ConsumeIntegral<std::uint8_t>();
    const juanzhi::InsertPlaces places{(flags & 1) != 0, (flags & 2) != 0};
    const juanzhi::ByteText content(input.ConsumeRandomLengthString(16));
    const std::string book = input.ConsumeRemainingBytesAsString();

    const ScratchFolder folder;
    const juanzhi::ByteText path = folder.write("book.txt", book);
    const TakenBook taken = takenBook(path);
    if (taken.kind == BookKind::Other) {
        return 0;
    }
    const auto inserted = typedInto(content, taken.charset);
    const std::vector<juanzhi::Failure> failures =
        juanzhi::insertIntoBooks({path}, places, content);
    const std::string after = folder.read("book.txt");

    const bool changes = places.secondLine || places.endOfFile;
    // Nothing asked, nothing read: every book is taken as it is.
    // A line at the end of a text that ends inside a character would join
    // its broken bytes: such a book is refused. The second line goes there
    // too when the text has no line break.
    const std::string_view text = std::string_view(book).substr(0, naiveTextLength(book));
    const bool writesAtTextEnd =
        places.endOfFile || (places.secondLine && naiveFind(text, "\n") == std::string::npos);
    const bool plain =
        !changes || (taken.kind == BookKind::Pairs && inserted && isPlainText(book) &&
                     wholeCharacters(*inserted, taken.charset) &&
                     !(writesAtTextEnd &&
                       naiveEndsInCutCharacter(book, taken.charset != juanzhi::Charset::Big5)));
    const std::string expected = plain && changes ? naiveInsert(book, places, *inserted) : book;
    const std::string placesText =
        std::string(places.secondLine ? "second line " : "") + (places.endOfFile ? "end" : "");
    const auto shown = {Shown{"book", book}, Shown{"content", content.bytes()},
                        Shown{"places", placesText, true}, Shown{"expected", expected},
                        Shown{"file after", after}};
    check(after == expected,
          plain ? "a plain book gets the content at the places asked for"
                : "a book that is not plain text, or cannot hold the content, stays as it was",
          shown);
    if (changes) {
        check(failures.empty() == plain,
              "a book is reported exactly when it is not plain text or cannot hold the content",
              shown);
    }
    const std::string names = joined(folder.names());
    check(names == "book.txt ", "no passing file is left",
          {{"book", book}, {"files", names, true}});
    return 0;
}
