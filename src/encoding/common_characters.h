#pragma once

namespace juanzhi::common {

// Code pages whose common characters are listed: a short text read in the
// right one is mostly common characters, in a wrong one mostly rare ones.
enum class Table { Gbk, Big5, Cp949, EucJp, ShiftJis };

// How common the two-byte code (lead << 8 | trail) is among its script's
// characters: 1 for the commonest (the first 100 hanzi; every Hangul
// syllable and kanji listed), 2, 3 and 4 for the rest of the first 500,
// the next 500 and the next 1,000 hanzi, 0 for any other.
int rankOf(Table table, unsigned code);

}  // namespace juanzhi::common
