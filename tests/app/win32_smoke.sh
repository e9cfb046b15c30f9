#!/usr/bin/env bash
# Starts the winelib build of plandor.exe once under a virtual X display and checks that it registers its
# window class "Plandor", creates the hidden 1 by 1 tool window and exits with code 0.
#   tests/app/win32_smoke.sh <build folder>
# The Wine prefix lives in <build folder>/wineprefix and is made once; later starts reuse it.
set -eu
build=$(cd "${1:?usage: win32_smoke.sh <build folder>}" && pwd)
program="$build/plandor.exe.so"
[ -f "$program" ] || { echo "win32 smoke: $program is missing" >&2; exit 1; }

find_tool() {  # the first of the names found in PATH or Wine's own folder
  for name in "$@"; do
    command -v "$name" 2>/dev/null && return 0
    for dir in /usr/lib/wine /usr/lib64/wine /opt/wine-stable/bin; do
      [ -x "$dir/$name" ] && { echo "$dir/$name"; return 0; }
    done
  done
  return 1
}
wine=$(find_tool wine wine64 wine-stable) || { echo "win32 smoke: no wine loader found" >&2; exit 1; }
wineserver=$(find_tool wineserver wineserver64 wineserver-stable) || { echo "win32 smoke: no wineserver" >&2; exit 1; }

export WINEPREFIX="$build/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"  # no Mono/Gecko downloads, no menu entries
export WINE="$wine" WINESERVER="$wineserver" PROGRAM="$program"
trace="$build/win32_smoke.trace"
export TRACE="$trace"

# One X session: make the prefix when it is new, keep the server up for the start, then stop it so that
# nothing outlives the display.
set +e
xvfb-run -a sh -c '
  if [ ! -f "$WINEPREFIX/system.reg" ]; then "$WINE" wineboot -i >/dev/null 2>&1; fi
  "$WINESERVER" -p
  WINEDEBUG=trace+win "$WINE" "$PROGRAM" 2>"$TRACE"
  rc=$?
  "$WINESERVER" -k 2>/dev/null
  exit $rc' 2>&1 | grep -v "X connection to .* broken" >&2
rc=${PIPESTATUS[0]}
set -e

if [ "$rc" -ne 0 ]; then
  echo "win32 smoke: plandor.exe exited with code $rc" >&2
  tail -n 20 "$trace" >&2
  exit 1
fi
# Wine's window trace names each window created: class "Plandor", WS_EX_TOOLWINDOW (0x80), 1 by 1.
if ! grep -Eq 'CreateWindowEx "Plandor" L"Plandor" ex=00000080 .* 1x1 ' "$trace"; then
  echo "win32 smoke: the hidden tool window \"Plandor\" was not created" >&2
  exit 1
fi
echo "win32 smoke: plandor.exe started, created its hidden window and exited with code 0"
