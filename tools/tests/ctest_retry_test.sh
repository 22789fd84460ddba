#!/usr/bin/env bash
# The retry runner against a small ctest project of its own: a test that fails once is named
# as needing a second try, a test that always fails fails the run, and more than the allowed
# number of retried tests fails the run although every test passed at last.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/retrytest.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/src"
cat > "$work/src/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.20)
project(retry NONE)
enable_testing()
# flakyN fails on its first run (it leaves a marker) and passes afterwards.
foreach(i 1 2 3)
  add_test(NAME flaky${i} COMMAND sh -c "test -e flaky${i}.seen || { touch flaky${i}.seen; exit 1; }")
endforeach()
add_test(NAME steady COMMAND true)
add_test(NAME broken COMMAND false)
CM
cmake -S "$work/src" -B "$work/b" >/dev/null || fail "configure"
cd "$work/b"

run() { rm -f ./*.seen; "$here/ctest-retry" "$@" > out.txt 2>&1; echo $?; }

# One flaky test: passes, and is named.
rc=$(run -R 'flaky1|steady')
[ "$rc" = 0 ] || { cat out.txt; fail "one flaky test should pass, rc $rc"; }
grep -q "passed only at their second try" out.txt || fail "retry list not shown"
grep -q "^  flaky1$" out.txt || fail "flaky1 not named"
grep -q "^tests: 2 passed, 0 failed$" out.txt || { cat out.txt; fail "summary line"; }

# A test that always fails: the run fails and names it.
rc=$(run -R 'flaky1|broken')
[ "$rc" != 0 ] || fail "a broken test passed"
grep -q "failed twice" out.txt && grep -q "^  broken$" out.txt || { cat out.txt; fail "broken not named"; }

# Three flaky tests are more than the two allowed.
rc=$(run -R 'flaky')
[ "$rc" != 0 ] || fail "three retried tests passed the run"
grep -q "more than 2" out.txt || fail "limit not told"
# ... and within a raised limit they pass.
rc=$(SV_RETRY_LIMIT=3 run -R 'flaky')
[ "$rc" = 0 ] || fail "limit 3 should pass"

# No failure: no retry list.
rc=$(run -R steady)
[ "$rc" = 0 ] && ! grep -q "second try" out.txt || fail "clean run"
echo "ctest-retry: all cases passed"
