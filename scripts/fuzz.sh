#!/usr/bin/env bash
# Builds every libFuzzer target (tests/fuzz/fuzz_<name>.cpp) with clang in build-fuzz and runs each for the
# given number of seconds on its seed corpus tests/fuzz/corpus_<name>/, failing on the first crash, leak,
# sanitizer report or hang. A dictionary tests/fuzz/fuzz_<name>.dict is used when present. New inputs go to
# <build>/corpus/<name>/, crash inputs to <build>/crashes/: copy a crash input into the seed corpus once
# it is fixed, and the test suites replay it in every build (tests/fuzz/replay_main.cpp).
#   scripts/fuzz.sh SECONDS [build folder]   (the targets run side by side, PLANDOR_JOBS / 2 at once)
set -eu
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz.sh SECONDS [build folder]}
build=${2:-build-fuzz}
jobs=${PLANDOR_JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLANDOR_FUZZ=ON \
  -DPLANDOR_TESTS=OFF -DPLANDOR_BENCH=OFF >/dev/null
cmake --build "$build" --target plandor_fuzz -j"$jobs"

shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no fuzz targets"; exit 0; }
mkdir -p "$build/crashes"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The targets run side by side (each is one process on one core), as many at once as there are jobs.
parallel=$(( jobs > 1 ? jobs / 2 : 1 ))
run_target() {
  local program=$1 name seeds work
  name=$(basename "$program")
  name=${name#fuzz_}
  seeds="tests/fuzz/corpus_$name"
  work="$build/corpus/$name"
  mkdir -p "$seeds" "$work"
  local dict=()
  [ -f "tests/fuzz/fuzz_$name.dict" ] && dict=(-dict="tests/fuzz/fuzz_$name.dict")
  if ! "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
       -artifact_prefix="$build/crashes/$name-" "${dict[@]}" "$work" "$seeds" >"$build/fuzz_$name.log" 2>&1; then
    echo "$name" >"$build/fuzz_$name.failed"
  fi
}
rm -f "$build"/fuzz_*.failed
running=0
for program in "${targets[@]}"; do
  [ -x "$program" ] || continue
  echo "fuzz: $(basename "$program") for ${seconds}s"
  run_target "$program" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait
failed=0
for program in "${targets[@]}"; do
  name=$(basename "$program")
  name=${name#fuzz_}
  if [ -f "$build/fuzz_$name.failed" ]; then
    tail -n 60 "$build/fuzz_$name.log"
    echo "fuzz: $name FAILED; the input is in $build/crashes/" >&2
    failed=1
  else
    grep -E '^#[0-9]+.*DONE' "$build/fuzz_$name.log" | tail -n 1 || true
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "fuzz: every target ran ${seconds}s without a failure"
