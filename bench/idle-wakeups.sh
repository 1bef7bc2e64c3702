#!/usr/bin/env bash
# Wakeups a second (context switches of all the process's threads) and the
# CPU share of one core of programs that sit on a desktop, each on a private
# Xvfb screen: a bare Qt window (the floor), fm playing a station of the
# built-in card (20 s), Keymentor touring (20 s), and Keymentor touring with
# blank key names, so that its marquee scrolls nothing (the marquee's floor).
# Median of three runs. A wakeup here is any context switch, so on a busy
# machine the other programs' preemptions count too. Linux counts switches
# and CPU time per thread and forgets a thread's when it ends, so each
# thread is followed by its id over the span, read every half second: one
# that ends meanwhile keeps what it had at the last reading, one that starts
# counts from zero.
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

# One reading of pid: a line "@ SECONDS", then "TID NAME SWITCHES CPU_NS" for
# each live thread. Shell builtins only, so that reading costs no process.
reading() {  # pid
  local t key value name switches cpu
  echo "@ ${EPOCHREALTIME/,/.}"
  for t in /proc/$1/task/*; do
    switches=0
    { while read -r key value _; do
        case $key in *ctxt_switches:) switches=$((switches + value)) ;; esac
      done <"$t/status"; read -r cpu _ <"$t/schedstat"; read -r name <"$t/comm"; } 2>/dev/null || continue
    echo "${t##*/} ${name// /_} $switches $cpu"
  done
}

# The readings of one span: per thread, its last counts less its first (none
# for a thread that started meanwhile). Prints "SWITCHES_PER_S CPU_PERCENT",
# and each thread's switches a second into $world/threads.
tally() {  # readings
  awk -v threads="$world/threads" '
    $1 == "@" { if (!first) first = $2; last = $2; n++; next }
    n == 1 { s0[$1] = $3; c0[$1] = $4 }
    { name[$1] = $2; s1[$1] = $3; c1[$1] = $4 }
    END {
      d = last - first
      for (t in s1) {
        ds = s1[t] - s0[t]; s += ds; c += c1[t] - c0[t]
        printf "    %-26s %6.1f/s\n", t ":" name[t], ds / d >threads
      }
      printf "%.1f %.2f\n", s / d, 100 * c / 1e9 / d
    }' "$1"
}

# One run: start, wait for the window, let it settle, count over the span.
measure() {  # seconds title settle command...
  local seconds=$1 title=$2 settle=$3; shift 3
  "$@" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 300); do xdotool search --name "^$title\$" >/dev/null 2>&1 && break; sleep 0.1; done
  sleep "$settle"
  reading $pid >"$world/readings"
  for _ in $(seq $((2 * seconds))); do
    sleep 0.5
    reading $pid >>"$world/readings"
  done
  kill $pid; wait $pid 2>/dev/null || true
  tally "$world/readings"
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
  if [ "${WAKEUPS_BY_THREAD:-0}" = 1 ]; then sort "$world/threads"; fi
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
