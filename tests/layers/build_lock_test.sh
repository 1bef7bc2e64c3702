#!/usr/bin/env bash
# Two builds of one folder never run at once. While a command holds the
# build folder's lock (as a build of ./run, ./test, a probe here or ./checks
# does), scripts/build.sh says in one line that it waits, naming the folder
# and the holder's process, does nothing meanwhile, and builds once the
# holder has ended.
# Usage: pellumo-test-world build_lock_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1 build_dir=$2
world=${PELLUMO_TEST_WORLD:?run it through pellumo-test-world}
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# The holder tells that it holds the lock, then waits to be let go.
"$source_dir/scripts/build-lock.sh" "$build_dir" sh -c \
  'touch "$1"; until [ -e "$2" ]; do sleep 0.05; done' sh "$world/held" "$world/go" &
holder=$!
until [ -e "$world/held" ]; do
  kill -0 "$holder" 2>/dev/null || { echo "FAILED: the holder ended: status $(wait "$holder"; echo $?)"; exit 1; }
  sleep 0.05  # the poll step
done

# A target that is built already: the build has nothing else to do.
out=$world/build.out
"$source_dir/scripts/build.sh" "$build_dir" pellumo-test-world >"$out" 2>&1 &
build=$!
line="waiting for another build of $(cd "$build_dir" && pwd) to end (pid $holder)"
until grep -qxF "$line" "$out"; do
  kill -0 "$build" 2>/dev/null || break
  sleep 0.05  # the poll step
done
if ! grep -qxF "$line" "$out"; then
  fail "the build did not say that it waits: $line"
elif ! kill -0 "$build" 2>/dev/null; then
  fail "the build ended while the lock was held"
fi

touch "$world/go"
wait "$holder" || fail "the holder ended with status $?"
wait "$build"
rc=$?
[ "$rc" = 0 ] || fail "the build after the holder: exit status $rc"
[ "$(grep -c waiting "$out")" -le 1 ] || fail "the build said more than once that it waits"
[ "$failed" = 0 ] || cat "$out"
exit $failed
