#!/usr/bin/env bash
# A program that Wine cannot start ends with an error code and not one line of its own: the
# runner says what it knows. The program is a test program copied alone into a folder of its
# own, without the runtime libraries it needs beside it.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/winerun-silent.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$1" "$work/Alone.exe"
SV_EXPECT_GTEST=1 "$here/winerun" "$work/Alone.exe" >"$work/out" 2>"$work/err"
rc=$?
echo "--- exit $rc, output:"; cat "$work/out"; echo "--- runner:"; cat "$work/err"
fail=0
expect() {
  grep -qE "$1" "$work/err" || { echo "FAIL: the runner did not say: $2"; fail=1; }
}
[ "$rc" -ne 0 ] || { echo "FAIL: counted as passed"; fail=1; }
expect "Alone\.exe ended with exit code [0-9]+ \(0x[0-9a-f]{8}\) and no output" "the exit code"
expect "wineserver: [0-9]+" "the wineserver"
expect "Wine's own messages \([0-9]+ lines" "that Wine had messages"
expect "err:module:.*libstdc\+\+-6\.dll" "Wine's message naming the missing library"
[ "$fail" -eq 0 ] && echo "the runner told why"
exit $fail
