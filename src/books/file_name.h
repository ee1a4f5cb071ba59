#pragma once

#include "text/byte_text.h"

namespace juanzhi {

// A title made fit to be a file name on every platform alike, so that books
// stay portable: each of \ / : * ? " < > | becomes its full-width form (A3
// and the byte plus 0x80, such as "：" for ":"), control bytes go, blanks
// (the full-width space A1 A1 included) go from both ends and dots from the
// end, and a lead byte left without its second byte at the end goes.
// Characters are found by the character rule, so the second byte of a pair
// is never touched. A name that Windows keeps for a device (CON, PRN, AUX,
// NUL, COM1-COM9, LPT1-LPT9, in any letter case, alone or before a dot)
// gets "_" after that part: "CON" becomes "CON_", "nul.txt" "nul_.txt".
// The result never names another folder; it may be empty.
ByteText mendFileName(const ByteText& title);

// A file name without its ".txt" (in any letter case), if it has one.
ByteText withoutTxtExtension(const ByteText& name);

// The name a book goes by when its first line gives none: its file's name
// without ".txt".
ByteText bookNameOf(const ByteText& path);

}  // namespace juanzhi
