#!/usr/bin/env bash
# Sanitizer and fuzzing runs, built with clang beside the normal build:
#   build-asan  decoder and parser tests, a program's exit, the session's
#               frames and the DirectShow stand-in under AddressSanitizer
#               and UBSan, and the libFuzzer targets (same sanitizers),
#               each run for FUZZ_SECONDS (10 by default)
#   build-tsan  engine and director tests, and the assistant component with
#               its stage and mover thread, under ThreadSanitizer
# Only the targets these runs need are built.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-10}
export QT_QPA_PLATFORM=offscreen
# Leak reports about third-party caches are left out; ours still fail a run.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"

# -O1 with line tables: the usual sanitizer build, quicker to compile than a
# full optimised build with debug information, and reports keep their lines.
# Each under the folder's lock, as every build (scripts/build-lock.sh).
configure() {  # dir, cmake options...
  local dir=$1
  shift
  scripts/build-lock.sh "$dir" cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" \
    "$@" >/dev/null
}

build() {  # dir, targets...
  local dir=$1
  shift
  local targets=()
  for target in "$@"; do targets+=(--target "$target"); done
  scripts/build-lock.sh "$dir" cmake --build "$dir" -j"$jobs" "${targets[@]}"
}

fuzz_targets=(fuzz_lzrw fuzz_animation fuzz_actor_record fuzz_registry fuzz_wav fuzz_card fuzz_keytexts)

echo "== AddressSanitizer and UBSan: decoder, parser, regions, a program's exit"
configure build-asan -DPELLUMO_SANITIZE=address,undefined -DPELLUMO_FUZZ=ON
build build-asan test_assistant_data test_region vcl_exit_tests "${fuzz_targets[@]}"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 build-asan/bin/test_assistant_data
build-asan/bin/test_region
build-asan/bin/vcl_exit_tests

echo "== AddressSanitizer and UBSan: the assistant's show, moves, library switch and destruction"
build build-asan test_assistant_component
UBSAN_OPTIONS=print_stacktrace=1 build-asan/bin/test_assistant_component

echo "== AddressSanitizer and UBSan: the form reader over outside data (balloon options)"
build build-asan test_balloon_options
UBSAN_OPTIONS=print_stacktrace=1 build-asan/bin/test_balloon_options

echo "== AddressSanitizer and UBSan: the DirectShow stand-in, the simulated card, recording and playback"
build build-asan test_dshow
UBSAN_OPTIONS=print_stacktrace=1 build-asan/bin/test_dshow

echo "== AddressSanitizer and UBSan: the sound output against ALSA's own devices"
build build-asan audio_tests
UBSAN_OPTIONS=print_stacktrace=1 build-asan/bin/audio_tests

echo "== AddressSanitizer and UBSan: the session's frames from other processes, whole, broken and stalled"
build build-asan session_tests session_peer pellumo-send
UBSAN_OPTIONS=print_stacktrace=1 build-asan/bin/session_tests \
  --gtest_filter='Wire.*:SessionService.Malformed*:SessionService.StalledPeers*:SessionService.ALongCall*'

echo "== ThreadSanitizer: engine and director"
configure build-tsan -DPELLUMO_SANITIZE=thread
build build-tsan test_assistant_threads
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/bin/test_assistant_threads

echo "== ThreadSanitizer: the assistant component, its stage and the mover thread"
build build-tsan test_assistant_component
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/bin/test_assistant_component

echo "== ThreadSanitizer: the window core's calls from worker threads"
build build-tsan win32_window_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/bin/win32_window_tests --gtest_filter='WindowCore.*'

echo "== ThreadSanitizer: the sound output and playback: writes, drops, opens and positions across threads"
build build-tsan audio_tests test_dshow
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/bin/audio_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/bin/test_dshow --gtest_filter='DshowTest.Playback*'

echo "== libFuzzer: ${fuzz_seconds} s per target, side by side"
pids=()
for target in "${fuzz_targets[@]}"; do
  corpus="build-asan/corpus/$target"
  mkdir -p "$corpus"
  ASAN_OPTIONS=detect_leaks=0 "build-asan/bin/$target" -max_total_time="$fuzz_seconds" -print_final_stats=0 \
    -artifact_prefix="build-asan/$target-" "$corpus" >"build-asan/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!fuzz_targets[@]}"; do
  if ! wait "${pids[$i]}"; then
    failed=1
    echo "${fuzz_targets[$i]} found a fault:"
    tail -n 40 "build-asan/${fuzz_targets[$i]}.log"
  else
    echo "${fuzz_targets[$i]}: $(tail -n 1 "build-asan/${fuzz_targets[$i]}.log")"
  fi
done
[ "$failed" = 0 ]
echo "== checks passed"
