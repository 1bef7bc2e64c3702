#!/usr/bin/env bash
# The CPU share of one core that a program with an animating character
# takes over 20 s on Xvfb, beside the same program with an idle one.
#   bench/assistant-cpu.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
demo=$build/bin/stage_demo
actor=$build/bin/actor.aal
seconds=${SECONDS_MEASURED:-20}
# In a private world (tests/support): its folder holds this script's files.
[ -n "${PELLUMO_TEST_WORLD:-}" ] || exec "$build/bin/pellumo-test-world" "$0" "$@"
world=$PELLUMO_TEST_WORLD
trap 'kill $xvfb 2>/dev/null || true' EXIT
. "$(dirname "$0")/private-display.sh"
private_display "$world"
ticks=$(getconf CLK_TCK)

measure() {  # mode
  "$demo" "$actor" "$world/$1.log" "$1" &
  local pid=$!
  for _ in $(seq 300); do grep -q '^shown' "$world/$1.log" 2>/dev/null && break; sleep 0.1; done
  local a b
  a=$(awk '{print $14 + $15}' /proc/$pid/stat)
  sleep "$seconds"
  b=$(awk '{print $14 + $15}' /proc/$pid/stat)
  kill $pid; wait $pid 2>/dev/null || true
  awk -v d=$((b - a)) -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / t / s }'
}

animating=$(measure animate)
idle=$(measure idle)
echo "animating character: ${animating} % of one core over ${seconds} s"
echo "idle character:      ${idle} % of one core over ${seconds} s"
