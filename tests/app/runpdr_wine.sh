#!/usr/bin/env bash
# Runs the example client runpdr.exe under a virtual X display and Wine and drives it through its form with
# runpdr_driver.exe: the version, the information report of the sample drawing (a copy whose path holds a
# blank), compared with the file the native library's test expects, a translation, a cancelled Browse, a
# missing drawing and Exit. The driver prints one line per check and "N passed, N failed".
#   tests/app/runpdr_wine.sh <build folder>
# The Wine prefix is <build folder>/wineprefix (made once); the wineserver started here is stopped at the end.
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: runpdr_wine.sh <build folder>}" && pwd)
for f in runpdr.exe.so plndr.dll.so runpdr_driver.exe.so; do
  [ -f "$build/$f" ] || { echo "runpdr test: $build/$f is missing" >&2; exit 1; }
done

find_tool() {  # the first of the names found in PATH or Wine's own folder
  for name in "$@"; do
    command -v "$name" 2>/dev/null && return 0
    for dir in /usr/lib/wine /usr/lib64/wine /opt/wine-stable/bin; do
      [ -x "$dir/$name" ] && { echo "$dir/$name"; return 0; }
    done
  done
  return 1
}
wine=$(find_tool wine wine64 wine-stable) || { echo "runpdr test: no wine loader found" >&2; exit 1; }
wineserver=$(find_tool wineserver wineserver64 wineserver-stable) || { echo "runpdr test: no wineserver" >&2; exit 1; }

scratch=$(mktemp -d "$build/runpdr-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp "$source_dir/examples/sample.dxf" "$scratch/sample site.dxf"
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

export WINEPREFIX="$build/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"  # no Mono/Gecko downloads, no menu entries
export WINE="$wine" WINESERVER="$wineserver"
export RUNPDR="$build/runpdr.exe.so" DRIVER="$build/runpdr_driver.exe.so"
export DRAWING=$(windows_path "$scratch/sample site.dxf")
export INFO=$(windows_path "$scratch/info file.txt")
export EXPECTED=$(windows_path "$source_dir/tests/app/plndr_info_sample.txt")
export MISSING=$(windows_path "$scratch/absent.dxf")

# One X session: the prefix when new, runpdr in the background, the driver, then the server stopped so that
# nothing outlives the display.
set +e
xvfb-run -a sh -c '
  if [ ! -f "$WINEPREFIX/system.reg" ]; then "$WINE" wineboot -i >/dev/null 2>&1; fi
  "$WINESERVER" -p
  "$WINE" "$RUNPDR" &
  client=$!
  "$WINE" "$DRIVER" "$DRAWING" "$INFO" "$EXPECTED" "$MISSING"
  rc=$?
  wait $client || rc=1
  "$WINESERVER" -k 2>/dev/null
  exit $rc' 2>&1 | grep -v "X connection to .* broken"
rc=${PIPESTATUS[0]}
exit "$rc"
