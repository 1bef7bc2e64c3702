#!/usr/bin/env bash
# headless.sh <name> <executable> [args]: runs a program on a private Xvfb
# screen and photographs the screen every 2 s into build/screens/<name>.png.
# Nobody sees that screen, so no message box waits there for an answer: each
# box's caption and text go to standard error as a line and its default
# answer is taken (PELLUMO_MESSAGEBOX_LOG=/dev/stderr, unless it names a file
# already). The screenshot is announced once the first one is written. Where
# no runtime folder is set (a root shell), the program gets a private one,
# and its session stays where it would have been without it. Ends when the
# program ends, with the program's exit status.
# PELLUMO_BUILD_DIR names the build folder (build by default, relative to
# the checkout), where pellumo-shot is and the screenshots go.
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1; exe=$2; shift 2
build=${PELLUMO_BUILD_DIR:-build}
mkdir -p "$build/screens"
# Named whole: the caller may be in another folder. A picture of an earlier
# run goes before this one starts.
shot=$(cd "$build/screens" && pwd)/$name.png
rm -f "$shot"

xvfb='' shooter=''
private=$(mktemp -d /tmp/pellumo-headless-XXXXXX)
number=$private/display
stop() {
  # The photographer first, so that it never meets a screen that is going.
  if [ -n "$shooter" ]; then
    kill -TERM "$shooter" 2>/dev/null || true
    wait "$shooter" 2>/dev/null || true
  fi
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$private"
}
trap stop EXIT

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  # The session's default follows the runtime folder; pellumo-send in
  # another terminal looks where it was without one.
  export PELLUMO_DESKTOP=${PELLUMO_DESKTOP:-/tmp/pellumo-desktop-$(id -u)}
  mkdir -m 0700 "$private/runtime"
  export XDG_RUNTIME_DIR=$private/runtime
fi

# Xvfb picks a free display itself and writes its number once it takes
# connections. It runs in a session of its own: Ctrl-C in the terminal then
# reaches the program, which ends cleanly, and not the screen it draws on.
setsid Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
xvfb=$!
until [ -s "$number" ]; do
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "headless: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.05
done
export DISPLAY=:$(cat "$number") QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
export PELLUMO_MESSAGEBOX_LOG=${PELLUMO_MESSAGEBOX_LOG:-/dev/stderr}

# The announcement goes to the terminal (descriptor 3), pellumo-shot's own
# complaints nowhere.
photograph() {
  trap 'exit 0' TERM
  local told=''
  while :; do
    sleep 2 &
    wait $!
    if "$build/bin/pellumo-shot" "$shot" && [ -z "$told" ]; then
      echo "screenshot of $DISPLAY every 2 s: $shot" >&3
      told=yes
    fi
  done
}
photograph 3>&1 >/dev/null 2>&1 &
shooter=$!

echo "running $name on the private display $DISPLAY"
# In the foreground, where Ctrl-C reaches it.
rc=0
"$exe" "$@" || rc=$?
exit $rc
