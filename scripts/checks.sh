#!/usr/bin/env bash
# Sanitizer and fuzzing runs, built with clang beside the normal build:
#   build-asan  decoder and parser tests under AddressSanitizer and UBSan
#   build-tsan  engine and director tests under ThreadSanitizer
#   build-fuzz  the libFuzzer targets, each for FUZZ_SECONDS (20 by default)
# Only the targets these runs need are built.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-20}
export QT_QPA_PLATFORM=offscreen

configure() {  # dir, cmake options...
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  fi
}

echo "== AddressSanitizer and UBSan: decoder, parser, regions"
configure build-asan -DPELLUMO_SANITIZE=address,undefined
cmake --build build-asan -j"$jobs" --target test_assistant_data test_region
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 build-asan/bin/test_assistant_data
build-asan/bin/test_region

echo "== ThreadSanitizer: engine and director"
configure build-tsan -DPELLUMO_SANITIZE=thread
cmake --build build-tsan -j"$jobs" --target test_assistant_threads
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/bin/test_assistant_threads

echo "== libFuzzer: ${fuzz_seconds} s per target"
configure build-fuzz -DPELLUMO_FUZZ=ON -DPELLUMO_SANITIZE=address,undefined
fuzz_targets=(fuzz_lzrw fuzz_animation fuzz_actor_record fuzz_registry fuzz_wav)
cmake --build build-fuzz -j"$jobs" --target "${fuzz_targets[@]}"
for target in "${fuzz_targets[@]}"; do
  corpus="build-fuzz/corpus/$target"
  mkdir -p "$corpus"
  ASAN_OPTIONS=detect_leaks=0 "build-fuzz/bin/$target" -max_total_time="$fuzz_seconds" -print_final_stats=0 \
    -artifact_prefix="build-fuzz/$target-" "$corpus" 2>&1 | tail -n 2
done
echo "== checks passed"
