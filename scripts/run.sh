#!/usr/bin/env bash
# Installs what is missing, builds the native program in build/ and runs it with the given arguments
# (paths relative to the current folder):
#   scripts/run.sh                                     prints the usage
#   scripts/run.sh examples/sample.dxf sample.shp      converts a drawing
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target plandor -j"${PLANDOR_JOBS:-$(nproc)}" >/dev/null
exec "$root/build/plandor" "$@"
