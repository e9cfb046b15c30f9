#!/usr/bin/env bash
# Builds the converter library plndr.dll and its example client runpdr.exe with Wine's winelib in
# build-win32, then drives runpdr through its form under a virtual X display (tests/app/runpdr_wine.sh),
# failing unless every check passes.
#   scripts/runpdr.sh [build folder]     (default: build-win32)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-win32}
jobs=${PLANDOR_JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/winelib-toolchain.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPLANDOR_TESTS=OFF -DPLANDOR_BENCH=OFF >/dev/null
cmake --build "$build" --target plndr_dll runpdr runpdr_driver -j"$jobs"
bash tests/app/runpdr_wine.sh "$build"
