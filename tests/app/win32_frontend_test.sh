#!/usr/bin/env bash
# Runs the front end's test program (plandor_win32_tests.exe, tests/app/win32_frontend_test.cpp) under a
# virtual X display and Wine, with its program folder in <build>/win32_frontend_home, and checks each
# dialog template's controls in Wine's dialog trace (WINEDEBUG=trace+dialog) against their documented ids,
# classes and captions. Fails unless its closing line reports no failure.
#   tests/app/win32_frontend_test.sh <build folder>
set -eu
build=$(cd "${1:?usage: win32_frontend_test.sh <build folder>}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/app/win32_env.sh"
tests="$build/plandor_win32_tests.exe.so"
[ -f "$tests" ] || { echo "win32 front end tests: $tests is missing" >&2; exit 1; }
home="$build/win32_frontend_home"
rm -rf "$home"
mkdir -p "$home"
# The compiled guide, where the help looks for it.
[ -f "$build/plandor.chm" ] && cp "$build/plandor.chm" "$home/"
mkdir -p "$build/screenshots"
export PLANDOR_HOME="$home" TESTS="$tests" HOME_DIR="$home" PLANDOR_SHOTS="$build/screenshots"
set +e
timeout 180 xvfb-run -a sh -c '
  if [ ! -f "$WINEPREFIX/system.reg" ]; then "$WINE" wineboot -i >/dev/null 2>&1; fi
  "$WINESERVER" -p
  WINEDEBUG=trace+dialog "$WINE" "$TESTS" >"$HOME_DIR/results.txt" 2>"$HOME_DIR/dialog.trace"
  echo $? >"$HOME_DIR/rc.txt"
  "$WINESERVER" -k 2>/dev/null
  exit 0' 2>&1 | grep -v "X connection to .* broken" >&2
set -e
WINEPREFIX="$build/wineprefix" "$WINESERVER" -k 2>/dev/null || true
cat "$home/results.txt"
status=0
summary=$(tail -n 1 "$home/results.txt")
echo "$summary" | grep -Eq '^[0-9]+ passed, 0 failed$' || { echo "win32 front end tests: $summary" >&2; status=1; }

# Wine traces every control a dialog template creates: id, class and caption. Each line below is one control
# that must be there: template caption | id | class | caption.
trace="$home/dialog.trace"
missing=0
while IFS='|' read -r dialog id class caption; do
  [ -z "$dialog" ] && continue
  # A line of the trace: DIALOG_GetControl32 <class> <caption> <id>, x, y, w, h, style, ...
  if ! grep -F "DIALOG_GetControl32" "$trace" | grep -qF "$class $caption $id, "; then
    echo "win32 front end tests: $dialog: no control $id ($class \"$caption\") in the dialog trace" >&2
    missing=1
  fi
done <<'LIST'
About Plandor|881|L"Static"|L""
About Plandor|1|L"Button"|L"OK"
About Plandor|880|L"Static"|#02c1
Shape/Font file not found|404|L"Button"|L"&Skip"
Shape/Font file not found|406|L"Button"|L"Skip &All not found files"
Shape/Font file not found|144|L"Button"|L"&Browse"
Shape/Font file not found|2|L"Button"|L"Cancel Translation"
Shape/Font file not found|116|L"Static"|L""
Shape/Font file not found|118|L"Static"|#007e
Batch window|285|L"Button"|L"&Next"
Batch window|984|L"Button"|L"View &Log"
Batch window|2002|L"Button"|L"View &Output"
Batch window|1|L"Button"|L"E&xit"
Batch window|880|L"Static"|#05ea
Batch window|141|L"Edit"|L""
Batch window|504|L"Static"|L"Source:"
Batch window|278|L"Static"|L"Output:"
Batch window|317|L"Static"|L"Batch Mode"
Main window|120|L"Button"|L"Save Noname.shp"
Main window|121|L"Button"|L"..."
Main window|624|L"Button"|L"Point"
Main window|625|L"Button"|L"Polyline"
Main window|626|L"Button"|L"Polygon"
Main window|632|L"Button"|L"MultiPatch"
Main window|642|L"Button"|L"Labels"
Main window|627|L"Button"|L"3D"
Main window|628|L"Button"|L"&Entities"
Main window|644|L"Button"|L"&Attributes"
Main window|639|L"Button"|L"&Filters"
Main window|638|L"Button"|L"&Settings"
Main window|116|L"Static"|L"Select Shapefile to Create:"
Main window|131|L"Static"|L"Name:"
Main window|417|L"Static"|L"Length:"
Main window|436|L"Static"|L"Min X,Y:"
Main window|437|L"Static"|L"Max X,Y:"
Main window|645|L"Static"|L"Z Min,Max:"
Main window|1660|L"Button"|L"XYZ &Output Format"
LIST
[ "$missing" -eq 0 ] || status=1
[ "$status" -eq 0 ] && echo "win32 front end tests: the templates' controls match their documented ids, classes and captions"
exit "$status"
