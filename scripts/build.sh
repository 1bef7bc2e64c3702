#!/usr/bin/env bash
# build.sh [DIR [TARGET...]]: configures the suite into DIR (build by
# default) and builds the targets named, or everything. Each library takes
# the units its folder holds when the build starts: a unit added or removed
# makes the build run CMake again by itself. A build with nothing to do
# prints nothing. One build of a folder runs at a time: a second one says
# that it waits for the first and goes on after it (scripts/build-lock.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
source scripts/build-lock.sh
build_lock "$dir"
if [ ! -f "$dir/build.ninja" ]; then
  echo "configuring the build in $dir (CMake); the first build takes minutes"
  cmake -S . -B "$dir" -G Ninja >/dev/null
fi
# The build files first, quietly: CMake runs again where a folder's units or
# a CMakeLists changed.
if ! out=$(ninja -C "$dir" build.ninja 2>&1); then
  printf '%s\n' "$out" >&2
  exit 1
fi
# Ninja's dry run names every step it would take. Given the build files by
# another name, it does not stop at the step that checks them again.
if [ "$(cd "$dir" && ninja -n -f "$PWD/build.ninja" "$@" 2>&1)" = "ninja: no work to do." ]; then
  exit 0
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
