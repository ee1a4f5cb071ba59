#!/bin/bash
# Both programs started with their standard streams closed, as a careless
# launcher may start them: a closed descriptor is the first one a file is
# opened on, so whatever a program says there must never land in a book or
# in a file it writes.
#   closed_streams_test.sh JUANZHI_CLI JUANZHI
set -euo pipefail
cli=$1
app=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "closed_streams_test: $*" >&2
  exit 1
}

# A book the command line refuses: its reason goes to standard error.
printf 'a\r\n\0b\r\n' >nul.txt
cp nul.txt nul.before
status=0
"$cli" insert --text x nul.txt 0<&- 1>&- 2>&- || status=$?
[[ $status == 1 ]] || fail "juanzhi-cli ended with $status, not 1"
cmp -s nul.txt nul.before || fail "juanzhi-cli wrote into the book"

# Books it changes: a line for each goes to standard output.
printf '\xe9\x9b\xaa\r\n' >u1.txt
cp u1.txt u2.txt
"$cli" convert --to gbk u1.txt u2.txt 0<&- 1>&- 2>&- || fail "juanzhi-cli convert failed"
for book in u1.txt u2.txt; do
  [[ $(od -An -tx1 "$book" | tr -d ' \n') == d1a90d0a ]] || fail "$book is not the converted book"
done

# The window, saying all it can on standard error while it starts, and
# writing a file of its own.
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='*.debug=true' \
  JUANZHI_DESCRIBE_WINDOW="$work/window.txt" "$app" 0<&- 1>&- 2>&- ||
  fail "the window ended with $?"
[[ $(head -n1 window.txt) == 标题：* ]] || fail "the window's description does not start with its title"
if grep -q -v '：' window.txt; then
  fail "the window's description holds lines that are not its own"
fi
echo "closed_streams_test: both programs keep their streams off their files"
