#!/usr/bin/env bash
# build.sh [DIR [TARGET...]]: configures the suite into DIR (build by
# default) and builds the targets named, or everything. The units of a
# folder are found when CMake configures, so a unit added or removed since
# makes this configure again (cheaper than CMake re-reading every folder on
# each build). A build with nothing to do prints nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
units=$(find . \( -path './build*' -o -path ./.git \) -prune -o -name '*.cpp' -print | LC_ALL=C sort)
if [ ! -f "$dir/build.ninja" ] || [ "$units" != "$(cat "$dir/units.list" 2>/dev/null)" ]; then
  cmake -S . -B "$dir" -G Ninja >/dev/null
  printf '%s\n' "$units" >"$dir/units.list"
fi
# Ninja's dry run names every step it would take, a new configuration too.
if [ "$(cd "$dir" && ninja -n "$@" 2>&1)" = "ninja: no work to do." ]; then
  exit 0
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
