#!/usr/bin/env bash
# build-lock.sh DIR COMMAND [ARGS...]: runs COMMAND holding the lock of the
# build folder DIR, so that two builds of one folder (./run, ./test, the
# tests that build, ./checks) never run at once: two configure steps or two
# ninjas in one folder break each other's files. A build that finds the lock
# taken says so in one line and waits. Sourced, build_lock DIR takes the
# lock for the rest of the calling script.

# The lock is the file DIR/.build-lock, which holds its holder's process id.
build_lock() {
  local dir=$1 lock holder
  mkdir -p "$dir"
  lock=$dir/.build-lock
  # Opened without truncating, so that the holder's id is still there to read.
  exec 9<>"$lock"
  if ! flock -n 9; then
    holder=$(head -c 20 "$lock" | tr -cd 0-9)
    # A killed build's Ninja may hold the lock on after it: no id to name then.
    if [ -n "$holder" ] && ! kill -0 "$holder" 2>/dev/null; then holder=''; fi
    echo "waiting for another build of $(cd "$dir" && pwd) to end${holder:+ (pid $holder)}" >&2
    flock 9
  fi
  echo $$ >"$lock"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  if [ $# -lt 2 ]; then
    echo "usage: build-lock.sh DIR COMMAND [ARGS...]" >&2
    exit 2
  fi
  build_lock "$1"
  shift
  # The command takes the lock's descriptor with it and holds it until it ends.
  exec "$@"
fi
