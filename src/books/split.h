#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "books/chapters.h"
#include "books/failure.h"
#include "books/heading.h"
#include "encoding/encoding.h"
#include "text/byte_text.h"

namespace juanzhi {

// Where a piece's number goes in its file name: "书名_1.txt" or "1_书名.txt".
enum class Numbering { Suffix, Prefix };

// Drops every boundary closer than MinimumPieceBytes to the one kept before
// it. The first and the last boundary (the book's start and end) always stay.
std::vector<std::int64_t> pruneBoundaries(std::vector<std::int64_t> boundaries);

// The path of piece `number` (from 1) in `folder`; its number written with
// at least `width` digits, zeros in front.
ByteText piecePath(const ByteText& folder, const ByteText& name, std::int64_t number,
                   Numbering numbering, int width = 0);

struct SplitResult {
    std::int64_t pieceCount = 0;  // pieces written: numbers 1 to pieceCount
    std::vector<Failure> failures;
    // How the pieces are named; only their count is kept, so that a book
    // of a million chapters needs no list of a million paths.
    ByteText folder;
    ByteText name;  // mended
    Numbering numbering = Numbering::Suffix;
    int numberWidth = 0;  // digits of each number, zeros in front
    Encoding encoding;    // the book's, and so its pieces'
    // Files named as pieces of this name that the split did not write: an
    // earlier split's, into more pieces or numbered otherwise.
    std::vector<ByteText> earlierPieces;

    // The path of piece `number`.
    ByteText piece(std::int64_t number) const {
        return piecePath(folder, name, number, numbering, numberWidth);
    }
};

// Everything a split decides before it writes anything, made the same way
// for the command line's list, the window's preview and the split itself,
// so that none of them says more or less than the split would do: the
// book's encoding and chapters, the pieces' names, and the checks on them
// (a name that is no file name, a piece that would be the book itself, a
// piece's name taken by a folder).
struct SplitPlan {
    ChapterPlan chapters;
    std::optional<Failure> failure;  // why the split cannot go ahead
    ByteText folder;
    ByteText name;  // mended
    Numbering numbering = Numbering::Suffix;
    int numberWidth = 0;  // digits of each number, zeros in front

    std::int64_t pieceCount() const { return chapters.pieceCount; }
    ByteText piece(std::int64_t number) const {
        return piecePath(folder, name, number, numbering, numberWidth);
    }
};

// The plan of a split of the book at `bookPath`, with the arguments
// splitBook takes. With `keepTexts`, the headings, the lines not taken and
// the warnings are kept for a reader to look at.
SplitPlan planBookSplit(const ByteText& bookPath, const ByteText& name, Numbering numbering,
                        const ByteText& folder, std::optional<Encoding> told,
                        const SplitOptions& options, bool keepTexts = true);

// Cuts the book at its chapter headings into pieces 1, 2, ... in `folder`,
// named after `name` (mended to be a file name). The book is read in its own
// encoding, and its lines judged as the same lines in GBK would be. Joined
// in order, the pieces are the book byte for byte, but that each piece after
// the first starts with the book's byte-order mark, if it has one. Each piece is written beside its
// name and takes it only once complete, replacing a file (or a link) of that name whole. A book
// that cannot be read makes no piece, a piece that would be the book itself stops the split before
// anything is written, and the first piece that cannot be written stops it there.
// `told`: the encoding the user named for the book, instead of one found.
// `options`: the rule that finds its headings and how chapters are grouped
// into pieces; by default the specified rule, a piece for each.
// Files of the pieces' names already there: the split refuses them all
// (PieceExists, each named) before writing anything, unless told to replace
// them.
enum class ExistingPieces { Refuse, Replace };
SplitResult splitBook(const ByteText& bookPath, const ByteText& name, Numbering numbering,
                      const ByteText& folder, std::optional<Encoding> told = std::nullopt,
                      const SplitOptions& options = {},
                      ExistingPieces existing = ExistingPieces::Refuse);

// The digits a piece's number takes when padded: as many as the last one's.
int paddedWidth(std::int64_t pieceCount);

}  // namespace juanzhi
