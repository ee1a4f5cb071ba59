#!/bin/bash
# The window started in a folder of books with their names, as a shell's
# `juanzhi *.txt` starts it: the names are taken in that folder, not in the
# program's own, and the books are in the list.
#   books_named_at_start_test.sh JUANZHI
set -euo pipefail
app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/书"
cd "$work/书"
printf '\xe9\x9b\xaa\r\n' >甲.txt
printf '\xe9\x9b\xaa\r\n' >乙.txt

QT_QPA_PLATFORM=offscreen JUANZHI_DESCRIBE_WINDOW="$work/window.txt" "$app" 甲.txt 乙.txt ../书/甲.txt ||
  { echo "books_named_at_start_test: the window ended with $?" >&2; exit 1; }
books=$(grep '^书目：' "$work/window.txt")
for book in 甲.txt 乙.txt; do
  [[ $books == *"$work/书/$book"* ]] || {
    echo "books_named_at_start_test: $book is not in the list: $books" >&2
    exit 1
  }
done
