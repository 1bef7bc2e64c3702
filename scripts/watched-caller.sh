#!/usr/bin/env bash
# watched-caller.sh COMMAND [ARGS...]: runs COMMAND (the tests) as a user's
# shell would, with its session folder, registry, message-box log, home,
# configuration and runtime folders in a fresh folder that is watched while
# it runs. Every test keeps to a private world of its own, so anything
# made, changed or removed in the watched folder is named and fails the run.
# The build's cache stays the caller's.
set -euo pipefail
caller=$(mktemp -d /tmp/pellumo-caller-XXXXXX)
watcher=''
stop() {
  if [ -n "$watcher" ]; then
    kill "$watcher" 2>/dev/null || true
    wait "$watcher" 2>/dev/null || true
  fi
  rm -rf "$caller"
}
trap stop EXIT
mkdir -m 0700 "$caller/desktop" "$caller/runtime"
mkdir "$caller/home" "$caller/config" "$caller/watch"
export XDG_CACHE_HOME=${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}
export PELLUMO_DESKTOP=$caller/desktop PELLUMO_REGISTRY=$caller/config/registry.reg
export PELLUMO_MESSAGEBOX_LOG=$caller/home/boxes.log
export HOME=$caller/home XDG_CONFIG_HOME=$caller/config XDG_RUNTIME_DIR=$caller/runtime

# The watcher's own files lie outside what it watches.
inotifywait -m -r -q -e create,modify,attrib,moved_to,moved_from,delete --format '%w%f %e' \
  -o "$caller/watch/events" "$caller/desktop" "$caller/runtime" "$caller/home" "$caller/config" \
  2>"$caller/watch/errors" &
watcher=$!
# -q keeps "Watches established." back; the watches stand once /proc shows
# the watcher's inotify descriptor holding all four.
until [ "$(cat /proc/"$watcher"/fdinfo/* 2>/dev/null | grep -c '^inotify wd:')" -ge 4 ]; do
  if ! kill -0 "$watcher" 2>/dev/null; then
    echo "watched-caller: inotifywait did not start: $(cat "$caller/watch/errors")" >&2
    exit 1
  fi
  sleep 0.05
done

rc=0
"$@" || rc=$?
kill "$watcher" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true
watcher=''
if [ -s "$caller/watch/events" ]; then
  echo "The tests touched the caller's world (session folder, registry, home, runtime folder):" >&2
  sed "s|^$caller/||" "$caller/watch/events" | sort | uniq -c >&2
  [ "$rc" != 0 ] || rc=1
else
  echo "The caller's world (session folder, registry, home, runtime folder) stayed untouched."
fi
exit $rc
