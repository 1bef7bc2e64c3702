#!/usr/bin/env bash
# ./test's view of ctest (scripts/test-progress.sh), on a project of its own
# with real ctest runs: passed tests are only counted, a line every tenth
# (one line rewritten in place on a terminal), a failed test shows whole
# with its output (lines in it that look like ctest's own too), ctest's
# summary follows, and ctest's exit status stays.
# Usage: pellumo-test-world test_progress_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
world=${PELLUMO_TEST_WORLD:?run it through pellumo-test-world}
progress=$source_dir/scripts/test-progress.sh
failed=0
fail() { echo "FAILED: $*"; failed=1; }

mkdir "$world/project"
cat >"$world/project/CMakeLists.txt" <<'END'
cmake_minimum_required(VERSION 3.25)
project(Progress NONE)
enable_testing()
foreach(i RANGE 1 40)
  add_test(NAME passes_${i} COMMAND sh -c "echo said by a passing test")
endforeach()
add_test(NAME breaks COMMAND sh -c "echo first line of the fault; echo; echo '  1/3 Test  #1: inner ...   Passed    0.01 sec'; echo '100% tests passed, 0 tests failed out of 3'; echo last line of the fault; exit 3")
END
cmake -S "$world/project" -B "$world/build" -G Ninja >"$world/configure.out" 2>&1 ||
  { cat "$world/configure.out"; exit 1; }
ctest=(ctest --test-dir "$world/build" --output-on-failure -j4)

# All passed.
out=$world/passed.out
"$progress" "${ctest[@]}" -E breaks >"$out" 2>&1
rc=$?
[ "$rc" = 0 ] || fail "passed: exit status $rc"
counts=$(grep -cE '^[0-9]+/40 tests done, 0 failed$' "$out")
[ "$counts" = 10 ] || fail "passed: $counts count lines, not one every tenth"
grep -qx '40/40 tests done, 0 failed' "$out" || fail "passed: no count of all the tests"
grep -qx '100% tests passed, 0 tests failed out of 40' "$out" || fail "passed: no summary"
if grep -qE 'passes_|said by|Start' "$out"; then fail "passed: names a passed test"; fi
[ "$failed" = 0 ] || cat "$out"

# One failed.
out=$world/failed.out
"$progress" "${ctest[@]}" >"$out" 2>&1
rc=$?
[ "$rc" = 8 ] || fail "failed: exit status $rc, not ctest's 8"
grep -qE '^ *[0-9]+/41 Test +#41: breaks \.+\*\*\*Failed' "$out" || fail "failed: the failed test is not named"
# Its output whole, in its order, lines that look like ctest's own included
# (a test that runs ctest itself prints them).
grep -A4 -x 'first line of the fault' "$out" | tr '\n' '|' |
  grep -qF 'first line of the fault||  1/3 Test  #1: inner ...   Passed    0.01 sec|100% tests passed, 0 tests failed out of 3|last line of the fault|' ||
  fail "failed: the test's output is not shown whole"
grep -qx '41/41 tests done, 1 failed' "$out" || fail "failed: no count of all the tests"
grep -qx '98% tests passed, 1 tests failed out of 41' "$out" || fail "failed: no summary"
grep -qP '^\t *41 - breaks \(Failed\)$' "$out" || fail "failed: no list of the failed tests"
if grep -qE 'passes_|said by' "$out"; then fail "failed: names a passed test"; fi
[ "$failed" = 0 ] || cat "$out"

# On a terminal: the count is rewritten in place, the summary stays.
out=$world/terminal.out
script -qec "$(printf '%q ' "$progress" "${ctest[@]}")" /dev/null >"$out" 2>&1
rc=$?
[ "$rc" = 8 ] || fail "terminal: exit status $rc, not ctest's 8"
lines=$(wc -l <"$out")
[ "$lines" -le 25 ] || fail "terminal: $lines lines"
grep -q $'\r\033\[K41/41 tests done, 1 failed\r' "$out" || fail "terminal: no count rewritten in place"
grep -qF 'last line of the fault' "$out" || fail "terminal: the failed test's output is not shown"
grep -qF '98% tests passed, 1 tests failed out of 41' "$out" || fail "terminal: no summary"
[ "$failed" = 0 ] || cat -A "$out"
exit $failed
