#!/usr/bin/env bash
# Wakeups a second (context switches of all the process's threads) and the
# CPU share of one core of programs that sit on a desktop, each on a private
# Xvfb screen: a bare Qt window (the floor), fm playing a station of the
# built-in card (20 s), Keymentor touring (20 s), and Keymentor touring with
# blank key names, so that its marquee scrolls nothing (the marquee's floor).
# Median of three runs. A wakeup here is any context switch, so on a busy
# machine the other programs' preemptions count too.
#   bench/idle-wakeups.sh [BUILD_DIR]
# WAKEUPS_BY_THREAD=1 also prints each thread's share of the last run.
set -euo pipefail
build=${1:-build}
# In a private world (tests/support): its folder holds this script's files.
[ -n "${PELLUMO_TEST_WORLD:-}" ] || exec "$build/bin/pellumo-test-world" "$0" "$@"
world=$PELLUMO_TEST_WORLD
xvfb=
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null' EXIT
export PELLUMO_MIXER=session PELLUMO_SPEECH=log:$world/speech.log PELLUMO_SPEECH_VOICES=Alpha,Beta PELLUMO_TRAY=yes
. "$(dirname "$0")/private-display.sh"
private_display "$world"

switches() {  # pid: context switches of all its threads so far
  cat /proc/$1/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'
}
cpu() {  # pid: nanoseconds on a CPU of all its threads so far
  cat /proc/$1/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d\n", n }'
}
by_thread() {  # pid
  for t in /proc/$1/task/*; do
    printf '%s:%s %s\n' "${t##*/}" "$(tr ' ' _ <$t/comm)" "$(awk '/ctxt_switches/ { n += $2 } END { print n }' $t/status)"
  done
}

# One run: start, wait for the window, let it settle, count over the span.
measure() {  # seconds title settle command...
  local seconds=$1 title=$2 settle=$3; shift 3
  "$@" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 300); do xdotool search --name "^$title\$" >/dev/null 2>&1 && break; sleep 0.1; done
  sleep "$settle"
  [ "${WAKEUPS_BY_THREAD:-0}" = 1 ] && by_thread $pid >"$world/before"
  local s0 c0 s1 c1
  s0=$(switches $pid); c0=$(cpu $pid)
  sleep "$seconds"
  s1=$(switches $pid); c1=$(cpu $pid)
  [ "${WAKEUPS_BY_THREAD:-0}" = 1 ] && by_thread $pid >"$world/after"
  kill $pid; wait $pid 2>/dev/null || true
  awk -v s=$((s1 - s0)) -v c=$((c1 - c0)) -v d="$seconds" \
    'BEGIN { printf "%.1f %.2f\n", s / d, 100 * c / 1e9 / d }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

report() {  # name seconds title settle command...
  local name=$1 seconds=$2; shift
  local runs=()
  for _ in 1 2 3; do runs+=("$(measure "$@")"); done
  local w c
  w=$(printf '%s\n' "${runs[@]}" | awk '{ print $1 }' | median)
  c=$(printf '%s\n' "${runs[@]}" | awk '{ print $2 }' | median)
  printf '%-22s %6s wakeups/s  %5s %% of one core  (median of 3, %s s each)\n' "$name" "$w" "$c" "$seconds"
  if [ "${WAKEUPS_BY_THREAD:-0}" = 1 ]; then
    join -a1 <(sort "$world/after") <(sort "$world/before") | awk -v d="$seconds" '{ printf "    %-18s %6.1f/s\n", $1, ($2 - $3) / d }'
  fi
}

# Keymentor reads its key names beside the program: a copy with blank ones.
blank=$world/blank
mkdir "$blank"
cp "$build/bin/keymentor" "$blank/"
for f in Tessivar Ostavio Cardulo Melbrin; do sed 's/^[^#]*#/ #/' "$build/bin/$f.log" >"$blank/$f.log"; done

report "bare Qt window" 10 "Bare Qt Window" 1 "$build/bin/bare-qt-window"
report "fm playing" 20 "FM Form" 3 "$build/bin/fm"
# Slide-in, bounce and the pause before the first key: about 4 s.
report "keymentor touring" 20 "Norvik Keymentor" 6 "$build/bin/keymentor"
report "  marquee blank" 20 "Norvik Keymentor" 6 "$blank/keymentor"
