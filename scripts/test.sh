#!/usr/bin/env bash
# Builds Plandor and runs every test: the native build, the same suites under AddressSanitizer and
# UndefinedBehaviorSanitizer, the Win32 build under Wine, and a short bounded run of each fuzz target.
set -eu
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

echo "== native build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure

echo "== sanitizer build and tests"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPLANDOR_SANITIZE=ON -DPLANDOR_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j"$jobs" --output-on-failure

if [ -f cmake/win32.cmake ]; then
  echo "== Win32 build (winelib) and start under Xvfb"
  bash scripts/win32.sh
fi

if [ -f scripts/fuzz.sh ]; then
  echo "== fuzz targets (short run)"
  bash scripts/fuzz.sh 30
fi
echo "all tests passed"
