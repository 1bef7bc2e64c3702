#!/usr/bin/env bash
# What opening and closing a dialog again and again costs: fm's settings
# dialog and About box, Keymentor's About box and tutorial windows, each
# opened ROUNDS times (100) after WARMUP openings (10) that load what all
# later ones use (fonts, the style, the C library's per-thread heaps of the
# threads that a dialog's radio pause ends and starts); the program's
# resident memory before and after, and the X windows of that title left
# behind (the tutorial windows live as long as the program: one each). The
# goal is below 2 MB for the 100 and no window left. Resident memory moves
# by a megabyte or two either way as the C library keeps or returns freed
# heap, so look at a few runs.
#   bench/dialog-memory.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
bin=$(realpath "$build/bin")
rounds=${ROUNDS:-100}
warmup=${WARMUP:-10}
world=$(mktemp -d /tmp/pellumo-dialog-memory-XXXXXX)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; kill $xvfb 2>/dev/null || true; rm -rf "$world"' EXIT
export PELLUMO_DESKTOP=$world/desktop PELLUMO_MESSAGEBOX_LOG=$world/boxes.log PELLUMO_MIXER=session PELLUMO_SPEECH=none
export PELLUMO_REGISTRY=$world/registry.reg HOME=$world XDG_CONFIG_HOME=$world XDG_RUNTIME_DIR=$world/runtime
mkdir -m 0700 "$world/runtime" "$world/desktop"
mkdir -p "$world/Music"
. "$(dirname "$0")/private-display.sh"
private_display "$world"

send() { "$bin/pellumo-send" "$@" >/dev/null 2>&1; }
# Waits until the session lists a window of the class (and state) asked.
until_listed() {  # pattern
  for _ in $(seq 300); do "$bin/pellumo-send" --list 2>/dev/null | grep -qP "$1" && return 0; sleep 0.05; done
  echo "no window matched $1" >&2
  return 1
}
until_gone() {  # class
  for _ in $(seq 300); do "$bin/pellumo-send" --list 2>/dev/null | grep -qP "\t$1\t" || return 0; sleep 0.05; done
  echo "$1 did not close" >&2
  return 1
}
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# measure NAME PID TITLE OPEN CLOSE: WARMUP openings, then ROUNDS more.
measure() {
  local name=$1 pid=$2 title=$3 open=$4 close=$5
  for _ in $(seq "$warmup"); do $open && $close; done
  local before after left
  before=$(rss "$pid")
  for _ in $(seq "$rounds"); do $open && $close; done
  after=$(rss "$pid")
  left=$( (xdotool search --name "^$title\$" 2>/dev/null || true) | wc -l)
  printf '%-30s %8d %12d %12d %10d %8d\n' "$name" "$rounds" "$before" "$after" $((after - before)) "$left"
}

printf '%-30s %8s %12s %12s %10s %8s\n' "dialog" "openings" "before KiB" "after KiB" "+KiB" "windows"

"$bin/fm" &
fm=$!
pids+=("$fm")
until_listed "\tTMainForm\t.*\tvisible"
open_setup() { send --class TMainForm WM_CHAR 108 0 --post && until_listed "\tTSetupDlg\t.*\tvisible"; }
close_setup() { send --class TSetupDlg WM_CLOSE 0 0 --post && until_gone TSetupDlg; }
# The About button of the skin; the form stands at 403, 163.
open_fm_about() { xdotool mousemove 453 270 click 1 && until_listed "\tTAboutDlg\t.*\tvisible"; }
close_fm_about() { send --class TAboutDlg WM_CLOSE 0 0 --post && until_gone TAboutDlg; }
measure "fm settings dialog" "$fm" "FM Settings" open_setup close_setup
measure "fm About box" "$fm" "About FM Radio" open_fm_about close_fm_about
send --class TMainForm WM_CLOSE 0 0 --post
wait "$fm" || true

"$bin/keymentor" &
km=$!
pids+=("$km")
until_listed "\tTfrmTunerPanel\t.*\tvisible"
# The panel's menu opens under the pointer; About is its first item. A click
# before the panel has come to rest may miss it: try again.
open_km_about() {
  for _ in $(seq 20); do
    xdotool mousemove 1170 300 click 3 && sleep 0.2 && xdotool key Down Return
    until_listed "\tTdlgAboutBox\t.*\tvisible" 2>/dev/null && return 0
  done
  return 1
}
close_km_about() { send --class TdlgAboutBox WM_CLOSE 0 0 --post && until_gone TdlgAboutBox; }
measure "Keymentor About box" "$km" "About" open_km_about close_km_about
# In help mode, Power (near the top) shows its page below the key and Home
# (near the bottom of the 800-pixel screen) above it.
send --class TfrmTunerPanel WM_HELPMODE 1 1
open_tutorial() { send --class TfrmTunerPanel WM_REMOTEKEY 1 18 && until_listed "\tTfrmShowHint\t.*\tvisible"; }
close_tutorial() { send --class TfrmTunerPanel WM_REMOTEKEY 1 17 && until_listed "\tTfrmShowHint2\t.*\tvisible"; }
measure "Keymentor tutorial windows" "$km" "frmShowHint" open_tutorial close_tutorial
send --class TfrmTunerPanel WM_CLOSE 0 0 --post
wait "$km" || true
