#!/usr/bin/env bash
# headless.sh <name> <executable> [args]: runs a program on a private Xvfb
# screen and photographs the screen every 2 s into build/screens/<name>.png.
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1; exe=$2; shift 2
mkdir -p build/screens
shot=build/screens/$name.png
n=90
while [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; do n=$((n+1)); done
Xvfb :$n -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
export DISPLAY=:$n
echo "running $name on the private display :$n; screenshots: $shot"
"$exe" "$@" &
app=$!
( while kill -0 $app 2>/dev/null; do
    sleep 2
    build/bin/pellumo-shot "$shot" 2>/dev/null || true
  done ) &
wait $app
rc=$?
exit $rc
