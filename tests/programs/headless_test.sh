#!/usr/bin/env bash
# ./run without a display: scripts/headless.sh puts a program on a private
# Xvfb screen. A message box there must not wait for an answer nobody can
# give: its text reaches the terminal and the default answer is taken. The
# command ends with the program, with its exit status, and says nothing of
# the screen going away, of a screenshot not taken, or of a runtime folder.
# The screenshot is named with its whole path, and a picture of an earlier
# run is gone before the program starts, also where ./run starts it on a
# display of its own. ./run itself names a program it does not know, and
# pellumo-shot writes into what its name stands for.
# Usage: pellumo-test-world headless_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1 build_dir=$2
bin=$build_dir/bin
world=${PELLUMO_TEST_WORLD:?run it through pellumo-test-world}
export PELLUMO_MIXER=session PELLUMO_BUILD_DIR=$build_dir
unset PELLUMO_MESSAGEBOX_LOG DISPLAY
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# A stand-in program: ends with status $1, once the file $2 (the screenshot,
# or the terminal's output) is there, holding the text $3 when it is given;
# 99 when it never comes; 98 at once when the file $STALE still holds an
# earlier run's picture as it starts.
cat >"$world/ends-with.sh" <<'END'
#!/bin/sh
if [ -n "${STALE:-}" ] && grep -qsx 'stale picture' "$STALE"; then exit 98; fi
n=0
until [ -z "${2:-}" ] || { [ -s "$2" ] && grep -qF -- "${3:-}" "$2"; }; do
  n=$((n + 1)); [ "$n" -le 600 ] || exit 99
  sleep 0.1  # the poll step
done
exit "$1"
END
chmod +x "$world/ends-with.sh"

tab=$'\t'
shot=$build_dir/screens/headless-test-shot.png
# name | environment | program and arguments | status | a line the terminal shows
cases=(
  "wexmore|PATH=/usr/bin:/bin|$bin/wexmore|0|Norvik Malvora Register Tool${tab}Can't find Orbisk.dll file.\\n\\nPlease check whether the file exists or not."
  "fm|PELLUMO_CARD=none|$bin/fm|0|Pellumo FM Radio${tab}Couldn't find Pellumo FM Radio hardware, please check your tuner card"
  "status||$world/ends-with.sh 3|3|"
  # The screen goes away after the photographer has met it.
  "shot||$world/ends-with.sh 4 $shot|4|"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name env command status line <<<"$c"
  read -ra args <<<"$command"
  out=$world/$name.out
  # As on a root shell, without a runtime folder.
  # shellcheck disable=SC2086 # an empty environment field is no word
  env -u XDG_RUNTIME_DIR $env "$source_dir/scripts/headless.sh" "headless-test-$name" "${args[@]}" >"$out" 2>&1
  rc=$?
  [ "$rc" = "$status" ] || fail "$name: exit status $rc, expected $status"
  if [ -n "$line" ] && ! grep -qxF -- "$line" "$out"; then fail "$name: the terminal does not show: $line"; fi
  if grep -qiE 'abort|x11|xio|xcb' "$out"; then fail "$name: the screen's end shows on the terminal"; fi
  # A screenshot is announced only once it is there (wexmore ends first).
  picture=$build_dir/screens/headless-test-$name.png
  if grep -qF "$picture" "$out" && [ ! -s "$picture" ]; then fail "$name: announces a screenshot that is not there"; fi
  if grep -qF "XDG_RUNTIME_DIR" "$out"; then fail "$name: Qt names the missing runtime folder"; fi
  [ "$failed" = 0 ] || cat "$out"
  rm -f "$picture"
done

# From another folder, with the build folder named as ./run names it
# (relative to the checkout): the screenshot is announced with its whole
# path, and an earlier run's picture went before the program started. The
# stand-in ends once the announcement is on the terminal.
picture=$build_dir/screens/headless-test-elsewhere.png
echo "stale picture" >"$picture"
out=$world/elsewhere.out
(cd "$world" && STALE=$picture PELLUMO_BUILD_DIR=$(realpath --relative-to="$source_dir" "$build_dir") \
  "$source_dir/scripts/headless.sh" headless-test-elsewhere "$world/ends-with.sh" 5 "$out" "$picture" >"$out" 2>&1)
rc=$?
[ "$rc" = 5 ] || fail "elsewhere: exit status $rc, expected 5 (98: the earlier picture was there)"
grep -qE "^screenshot of :[0-9]+ every 2 s: $picture\$" "$out" || fail "elsewhere: the screenshot's whole path is not named"
[ "$failed" = 0 ] || cat "$out"
rm -f "$picture"

# ./run with a display named execs the program without the private screen:
# the earlier picture goes all the same. Only where ./run's build folder is
# this one, which it finds built.
if [ "$(realpath "$build_dir")" = "$(realpath -m "$source_dir/build")" ]; then
  picture=$build_dir/screens/wexmore.png
  echo "stale picture" >"$picture"
  (cd "$world" && DISPLAY=:65000 PATH=/usr/bin:/bin "$source_dir/run" wexmore) >"$world/run-display.out" 2>&1
  rc=$?
  [ "$rc" = 0 ] || { fail "./run wexmore on a display: exit status $rc"; cat "$world/run-display.out"; }
  if [ -e "$picture" ]; then fail "./run wexmore on a display leaves the earlier picture"; rm -f "$picture"; fi
else
  echo "./run builds in $source_dir/build, not in $build_dir: its earlier picture is not checked here"
fi

# The screenshot helper on a private screen, where it cannot write (a link
# that leads nowhere included): the reason is named and nothing is left
# behind or replaced.
mkdir "$world/folder"
ln -s loop.png "$world/loop.png"
ln -s none/x.png "$world/dangling.png"
for c in "none/x.png|No such file or directory" "folder|Is a directory" \
  "loop.png|Too many levels of symbolic links" "dangling.png|No such file or directory"; do
  IFS='|' read -r name reason <<<"$c"
  out=$world/shot-error.out
  "$source_dir/scripts/headless.sh" headless-test-shot-error "$bin/pellumo-shot" "$world/$name" >"$out" 2>&1
  rc=$?
  [ "$rc" = 1 ] || fail "pellumo-shot $name: exit status $rc, expected 1"
  grep -qxF "pellumo-shot: cannot write $world/$name: $reason" "$out" || { fail "pellumo-shot $name: no reason"; cat "$out"; }
  [ ! -e "$world/$name.part.png" ] || fail "pellumo-shot $name: leaves its temporary file"
  [ ! -f "$world/$name" ] || fail "pellumo-shot $name: replaced what the name stood for"
done
rm -f "$build_dir/screens/headless-test-shot-error.png"

# A pipe is written into and a link keeps pointing at its file, which gets
# the picture: what the name stands for is never replaced (as root, /dev/null
# would have become a picture).
mkfifo "$world/pipe.png"
timeout 60 cat "$world/pipe.png" >"$world/piped" &
reader=$!
echo old >"$world/target.png"
ln -s target.png "$world/link.png"
for name in pipe.png link.png; do
  "$source_dir/scripts/headless.sh" headless-test-shot-into "$bin/pellumo-shot" "$world/$name" >"$world/shot-into.out" 2>&1 ||
    { fail "pellumo-shot $name: exit status $?"; cat "$world/shot-into.out"; }
done
wait "$reader"
[ -p "$world/pipe.png" ] || fail "pellumo-shot replaced the pipe"
[ -L "$world/link.png" ] || fail "pellumo-shot replaced the link"
for picture in piped target.png; do
  [ "$(head -c 4 "$world/$picture" | tail -c 3)" = PNG ] || fail "pellumo-shot wrote no picture into $picture"
done
rm -f "$build_dir/screens/headless-test-shot-into.png"

# An unknown program is named before the usage, and nothing is built.
"$source_dir/run" fmm >"$world/run.out" 2>&1
rc=$?
[ "$rc" = 2 ] || fail "./run fmm: exit status $rc, expected 2"
printf '%s\n' "./run: fmm is not one of fm, keymentor, skylid, wexmore" \
  "usage: ./run fm|keymentor|skylid|wexmore [args]" | cmp -s - "$world/run.out" ||
  { fail "./run fmm does not name fmm"; cat "$world/run.out"; }

# The screenshot helper on a display that is not there: an error, no abort.
DISPLAY=:65000 "$bin/pellumo-shot" "$world/none.png" >"$world/shot.out" 2>&1
rc=$?
[ "$rc" = 1 ] || fail "pellumo-shot without a display: exit status $rc, expected 1"
grep -qF "pellumo-shot: no display could be opened" "$world/shot.out" || fail "pellumo-shot does not name the missing display"
exit $failed
