#!/usr/bin/env bash
# Builds the Win32 front end plandor.exe with Wine's winelib in build-win32 (with the native plandor of the
# same sources beside it) and tests it under a virtual X display and Wine: the batch conversion against the
# native program (tests/app/win32_smoke.sh), the front end's test program with the dialog trace
# (tests/app/win32_frontend_test.sh) and the journeys through the real windows (tests/app/win32_journeys.sh,
# screenshots in <build>/screenshots). Each test uses the private Wine prefix <build>/wineprefix and stops
# the Wine server it started.
#   scripts/win32.sh [build folder]     (default: build-win32)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-win32}
jobs=${PLANDOR_JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/winelib-toolchain.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPLANDOR_TESTS=OFF -DPLANDOR_BENCH=OFF >/dev/null
cmake --build "$build" --target plandor plandor_win32 plandor_win32_tests plandor_settings_dialogs_tests \
  plandor_win32_tables_tests plandor_win32_attributes_tests plandor_help -j"$jobs"
bash tests/app/win32_smoke.sh "$build"
bash tests/app/win32_frontend_test.sh "$build"
bash tests/app/win32_settings_dialogs_test.sh "$build"
bash tests/app/win32_tables_test.sh "$build"
bash tests/app/win32_attributes_test.sh "$build"
bash tests/app/win32_journeys.sh "$build"
