# Sourced by the Win32 test scripts: finds Wine's loader and server and sets the private prefix of the build
# folder ($build/wineprefix), the quiet defaults (no Mono or Gecko downloads, no menu entries) and PROGRAM.
find_tool() {  # the first of the names found in PATH or Wine's own folder
  for name in "$@"; do
    command -v "$name" 2>/dev/null && return 0
    for dir in /usr/lib/wine /usr/lib64/wine /opt/wine-stable/bin; do
      [ -x "$dir/$name" ] && { echo "$dir/$name"; return 0; }
    done
  done
  return 1
}
WINE=$(find_tool wine64 wine wine-stable) || { echo "win32 tests: no wine loader found" >&2; exit 1; }
WINESERVER=$(find_tool wineserver wineserver64 wineserver-stable) || { echo "win32 tests: no wineserver" >&2; exit 1; }
PROGRAM="$build/plandor.exe.so"
[ -f "$PROGRAM" ] || { echo "win32 tests: $PROGRAM is missing" >&2; exit 1; }
export WINE WINESERVER PROGRAM
export WINEPREFIX="$build/wineprefix"
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
