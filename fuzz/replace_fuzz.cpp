// replaceInBooks on one book in a scratch folder, against the whole-book
// rule: the text in front of the stop is replaced as by the plain walk, the
// rest (only 0x1A bytes may follow the text) is kept; any other rest makes
// the book no plain text, which is reported and left as it was, and so is
// a book that is no text at all or cannot hold the texts. Books in another
// encoding than one read by pairs are left to the encodings' tests.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "books/replace.h"
#include "fuzz_support.h"

namespace {

using namespace fuzz;

bool lists(const std::vector<juanzhi::ByteText>& paths, const juanzhi::ByteText& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const juanzhi::ByteText search(input.ConsumeRandomLengthString(8));
    const juanzhi::ByteText replacement(input.ConsumeRandomLengthString(8));
    const std::string book = input.ConsumeRemainingBytesAsString();
    if (search.empty()) {
        return 0;
    }

    const ScratchFolder folder;
    const juanzhi::ByteText path = folder.write("book.txt", book);
    const TakenBook taken = takenBook(path);
    if (taken.kind == BookKind::Other) {
        return 0;
    }
    const auto searched = typedInto(search, taken.charset);
    const auto replacing = typedInto(replacement, taken.charset);
    const bool readable =
        taken.kind == BookKind::Pairs && searched && replacing && isPlainText(book);
    const juanzhi::ReplaceResult result = juanzhi::replaceInBooks({path}, search, replacement);
    const std::string after = folder.read("book.txt");
    bool reported = false;
    for (const auto& failure : result.failures) {
        reported = reported || failure.path == path;
    }

    const std::size_t textLength = naiveTextLength(book);
    const std::string_view rest = std::string_view(book).substr(textLength);
    const std::string replaced =
        readable
            ? naiveReplaceAll(std::string_view(book).substr(0, textLength), *searched, *replacing) +
                  std::string(rest)
            : book;
    // Texts that are no whole characters would split or join the book's
    // characters where they change it: such a change is refused.
    const bool accepted =
        readable && (replaced == book || (wholeCharacters(*searched, taken.charset) &&
                                          wholeCharacters(*replacing, taken.charset)));
    const std::string expected = accepted ? replaced : book;
    const auto shown = {Shown{"book", book}, Shown{"search", search.bytes()},
                        Shown{"replacement", replacement.bytes()}, Shown{"expected", expected},
                        Shown{"file after", after}};
    if (!accepted) {
        check(reported,
              "a book with more than 0x1A after its stop, no text, or unable to hold the texts "
              "is reported",
              shown);
    } else {
        check(result.failures.empty(), "a plain book is replaced without a failure", shown);
    }
    check(after == expected, "the book afterwards is the whole-book replacement", shown);
    check(lists(result.changed, path) == (expected != book),
          "a book is listed as changed exactly when its bytes changed", shown);
    const std::string names = joined(folder.names());
    check(names == "book.txt ", "no other file is left in the folder",
          {{"book", book}, {"files", names, true}});
    return 0;
}
