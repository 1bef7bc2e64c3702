#!/usr/bin/env bash
# fm from start to exit on a registry of its own 12 values and on registries
# that hold 20,000, 40,000 and 80,000 values of another program besides:
# the CPU time (user + system) and peak resident memory of the whole
# process, median of RUNS runs (5) taken in turn, and what each other value
# adds over the small registry. fm reads the file at start and writes it
# again at exit.
#   bench/fm-registry.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
fm=$(realpath "$build/bin/fm")
send=$(realpath "$build/bin/pellumo-send")
runs=${RUNS:-5}
sizes=(0 20000 40000 80000)
# In a private world (tests/support): its folder holds this script's files.
[ -n "${PELLUMO_TEST_WORLD:-}" ] || exec "$build/bin/pellumo-test-world" "$0" "$@"
world=$PELLUMO_TEST_WORLD
trap 'kill $xvfb 2>/dev/null || true' EXIT
export PELLUMO_MIXER=session PELLUMO_SPEECH=none
. "$(dirname "$0")/private-display.sh"
private_display "$world"

# The radio's settings key, then N values of another program: two a key, a
# text and a number, as a program's settings look.
registry() {  # values
  awk -v n="$1" -v music="$world/Music/" 'BEGIN {
    printf "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\n"
    printf "\"AudioPath\"=\"%s\"\n", music
    for (i = 0; i < 10; i++) printf "\"M%d\"=dword:%08x\n", i, 90000000 + i * 1000000
    printf "\"LastChannel\"=dword:05f5e100\n"
    for (k = 0; 2 * k < n; k++) {
      printf "\n[HKEY_CURRENT_USER\\Software\\Other Program\\Group %d\\Key %d]\n", k % 100, k
      printf "\"Name\"=\"value %d\"\n\"Number\"=dword:%08x\n", k, k
    }
  }'
}

measure() {  # values: prints "cpu-seconds peak-KiB"
  registry "$1" >"$world/registry.reg"
  export PELLUMO_REGISTRY=$world/registry.reg
  /usr/bin/time -f '%U %S %M' -o "$world/time" "$fm" &
  local pid=$!
  for _ in $(seq 600); do "$send" --class TMainForm WM_NULL >/dev/null 2>&1 && break; sleep 0.05; done
  "$send" --class TMainForm WM_CLOSE 0 0 --post
  wait $pid
  if [ -s "$PELLUMO_MESSAGEBOX_LOG" ]; then echo "fm showed a message box:" >&2; cat "$PELLUMO_MESSAGEBOX_LOG" >&2; exit 1; fi
  awk '{ printf "%.3f %d\n", $1 + $2, $3 }' "$world/time"
}

declare -A cpu peak
for _ in $(seq "$runs"); do
  for n in "${sizes[@]}"; do
    read -r c m < <(measure "$n")
    cpu[$n]+="$c "
    peak[$n]+="$m "
  done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-16s %10s %12s %14s %14s\n' "other values" "CPU s" "peak MiB" "+CPU us/value" "+bytes/value"
c0=$(echo "${cpu[0]}" | median)
m0=$(echo "${peak[0]}" | median)
for n in "${sizes[@]}"; do
  c=$(echo "${cpu[$n]}" | median)
  m=$(echo "${peak[$n]}" | median)
  awk -v n="$n" -v c="$c" -v m="$m" -v c0="$c0" -v m0="$m0" 'BEGIN {
    if (n == 0) printf "%-16s %10.3f %12.1f %14s %14s\n", "none (floor)", c, m / 1024, "-", "-"
    else printf "%-16d %10.3f %12.1f %14.2f %14.0f\n", n, c, m / 1024, (c - c0) * 1e6 / n, (m - m0) * 1024 / n
  }'
done
