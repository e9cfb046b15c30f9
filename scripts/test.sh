#!/usr/bin/env bash
# Installs what is missing, builds Plandor and runs every test: the native build with its suites, the same
# suites under AddressSanitizer and UndefinedBehaviorSanitizer (any report fails), the toolkit's parallel index
# under ThreadSanitizer, the Win32 build with its tests under Wine, the library plndr.dll with its example
# client runpdr driven through its form under Wine, and a short bounded run of each fuzz target.
#   scripts/test.sh            PLANDOR_JOBS=N limits parallel jobs (default: the processor count)
#   PLANDOR_FUZZ_SECONDS=N     seconds per fuzz target (default 30; 0 skips fuzzing)
set -eu
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${PLANDOR_JOBS:-$(nproc)}
fuzz_seconds=${PLANDOR_FUZZ_SECONDS:-30}
started=$(date +%s)
step() { echo; echo "== $1 ($(( $(date +%s) - started ))s)"; }

step "native build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure

step "sanitizer build and tests"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPLANDOR_SANITIZE=ON -DPLANDOR_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
# Any sanitizer report ends its test program with a failure (halt_on_error, leaks included).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan -j"$jobs" --output-on-failure
unset ASAN_OPTIONS UBSAN_OPTIONS

step "thread sanitizer on the toolkit's parallel index, entity read-ahead and the copy read while it is written"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLANDOR_TSAN=ON -DPLANDOR_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target test_dwgkit_dwgkit_parallel test_dwgkit_dwgkit_readahead test_engine_temp_drawing
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j"$jobs" --output-on-failure -R "^(ParallelIndex|ReadAhead|TempDrawingTest)\."

step "Win32 build (winelib) and its tests under Xvfb and Wine"
PLANDOR_JOBS=$jobs bash scripts/win32.sh build-win32

step "the converter library plndr.dll and its example client runpdr under Xvfb and Wine"
PLANDOR_JOBS=$jobs bash scripts/runpdr.sh build-win32

if [ "$fuzz_seconds" -gt 0 ]; then
  step "fuzz targets, ${fuzz_seconds}s each"
  PLANDOR_JOBS=$jobs bash scripts/fuzz.sh "$fuzz_seconds" build-fuzz
fi
step "all tests passed"
