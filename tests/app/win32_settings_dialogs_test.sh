#!/usr/bin/env bash
# Runs the settings dialogs' test program (plandor_settings_dialogs_tests.exe,
# tests/app/win32_settings_dialogs_test.cpp) under a virtual X display and Wine, and checks the controls of
# the entity, filters, Settings and XYZ templates in Wine's dialog trace (WINEDEBUG=trace+dialog) against
# their ids,
# classes and captions. Fails unless its closing line reports no failure. Screenshots go to
# <build>/screenshots.
#   tests/app/win32_settings_dialogs_test.sh <build folder>
set -eu
build=$(cd "${1:?usage: win32_settings_dialogs_test.sh <build folder>}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/app/win32_env.sh"
tests="$build/plandor_settings_dialogs_tests.exe.so"
[ -f "$tests" ] || { echo "settings dialogs tests: $tests is missing" >&2; exit 1; }
home="$build/win32_settings_dialogs_home"
rm -rf "$home"
mkdir -p "$home" "$build/screenshots"
export PLANDOR_HOME="$home" TESTS="$tests" HOME_DIR="$home" PLANDOR_SHOTS="$build/screenshots"
set +e
timeout 180 xvfb-run -a sh -c '
  if [ ! -f "$WINEPREFIX/system.reg" ]; then "$WINE" wineboot -i >/dev/null 2>&1; fi
  "$WINESERVER" -p
  WINEDEBUG=trace+dialog "$WINE" "$TESTS" >"$HOME_DIR/results.txt" 2>"$HOME_DIR/dialog.trace"
  echo $? >"$HOME_DIR/rc.txt"
  "$WINESERVER" -k 2>/dev/null
  exit 0' >"$home/xvfb.txt" 2>&1
set -e
# Written to a file, not piped: a Wine process left behind by the timeout would hold a pipe open.
WINEPREFIX="$build/wineprefix" "$WINESERVER" -k 2>/dev/null || true
grep -v "X connection to .* broken" "$home/xvfb.txt" >&2 || true
cat "$home/results.txt"
status=0
summary=$(tail -n 1 "$home/results.txt")
echo "$summary" | grep -Eq '^[0-9]+ passed, 0 failed$' || { echo "settings dialogs tests: $summary" >&2; status=1; }

# Each line: template caption | id | class | caption of a control the template must create.
trace="$home/dialog.trace"
while IFS='|' read -r dialog id class caption; do
  [ -z "$dialog" ] && continue
  if ! grep -F "DIALOG_GetControl32" "$trace" | grep -qF "$class $caption $id, "; then
    echo "settings dialogs tests: $dialog: no control $id ($class \"$caption\") in the dialog trace" >&2
    status=1
  fi
done <<'LIST'
Points|704|L"Button"|L"Point"
Points|702|L"Button"|L"Line (end points)"
Points|489|L"Button"|L"Circle / Arc / Ellipse (boundary)"
Points|1513|L"Button"|L"Circle center points"
Points|703|L"Button"|L"Polyline / LWPolyline / Spline (vertices)"
Points|706|L"Button"|L"Block Insertion Point"
Points|493|L"Button"|L"Eliminate identical points"
Points|530|L"Static"|L"(Numbers can be changed in PLANDOR.INI file)"
Points|490|L"Button"|L"&Default"
Points|1015|L"Button"|L"&Help"
Lines|136|L"Button"|L"Polygon Mesh / PolyFace Mesh"
Lines|492|L"Button"|L"Dimension / Leader"
Lines|1516|L"Button"|L"Block"
Lines|1517|L"Button"|L"Translate entities within Blocks only."
Lines|523|L"Button"|L"Translate visible edges only for 3D Face / PolyFace Mesh entities"
Polygons|1003|L"Button"|L"3D Mesh / PolyFace Mesh"
Polygons|1009|L"Button"|L"Global check for 'islands'"
Polygons|122|L"Button"|L"Ignore Hatch boundaries"
Polygons|123|L"Button"|L"Ignore Dashed line style boundaries"
Text|642|L"Button"|L"Text / MText / RText / Arc Aligned Text"
Text|807|L"Button"|L"Attrib"
Text|802|L"Button"|L"Dimension / Leader / Tolerance"
Text|1516|L"Button"|L"Include text within Blocks"
Text|711|L"Button"|L"Include Invisible Attrib entities"
Text|714|L"Button"|L"Output a Point even if Text / Attrib is blank"
Text|625|L"Button"|L"Polyline"
Filters|418|L"Button"|L"&Region..."
Filters|420|L"Button"|L"&Layers..."
Filters|421|L"Button"|L"&Pens..."
Region|412|L"Button"|L"Whole model / whole terrain"
Region|115|L"Button"|L"&Extents"
Region|114|L"Button"|L"Draw boundary"
Region|434|L"Edit"|L""
Region|423|L"Edit"|L""
Layers|425|L"Button"|L"Select &All"
Layers|1006|L"Button"|L"&Clear All"
Layers|1007|L"Button"|L"&Match Status in CAD File."
Layers|1518|L"Button"|L"Output a separate shapefile for each selected Layer"
Layers|1501|L"Button"|L"Hide Layers that are Frozen or turned Off in the CAD file."
Pens|805|L"Button"|L"Translate all pens"
Pens|804|L"Static"|L"Enter Pens (e.g.  1,2,7-20,125)"
Pens|801|L"Edit"|L""
Settings|1019|L"ComboBox"|L""
Settings|2591|L"ComboBox"|L""
Settings|2592|L"Static"|L"format sub-type:"
Settings|1017|L"Button"|L"XY&Z Settings"
Settings|716|L"Button"|L"&Degrees"
Settings|717|L"Button"|L"&Radians"
Settings|129|L"Button"|L"X Axis = 0 deg.  /   Counter-clockwise"
Settings|132|L"Button"|L"From ANGBASE / ANGDIR variables."
Settings|1005|L"Button"|L"&Output in UCS coordinates"
Settings|1013|L"Button"|L"&Close unclosed Polylines."
Settings|1520|L"Button"|L"Map unfound fonts to font SIMPLEX.SHX"
Settings|107|L"Button"|L"Apply a coordinates offset:"
Settings|108|L"Edit"|L""
Settings|109|L"Edit"|L""
Settings|110|L"Static"|L"X (Long.):"
Settings|111|L"Static"|L"Y (Lat.):"
Settings|1011|L"Button"|L"Map Projection"
Settings|1010|L"ComboBox"|L""
Settings|1304|L"ComboBox"|L""
Settings|1319|L"ComboBox"|L""
Settings|1321|L"Button"|L"Suggest"
Settings|1519|L"Button"|L"Make selected Projection setting the default."
Settings|1015|L"Button"|L"&Help"
XYZ|1204|L"ComboBox"|L""
XYZ|1206|L"ComboBox"|L""
XYZ|1202|L"ComboBox"|L""
XYZ|410|L"Edit"|L""
XYZ|1020|L"Button"|L"First line has field names"
XYZ|443|L"Button"|L"&Chain contiguous segments. (Tolerance in plandor.ini, ChainTol, default = 0.0001)"
XYZ|474|L"Static"|L""
XYZ|450|L"Static"|L""
XYZ|455|L"Static"|L""
XYZ|445|L"Static"|L""
XYZ|1350|L"Static"|L""
XYZ|1355|L"Static"|L""
XYZ|116|L"Static"|L""
XYZ|105|L"Button"|L"OK"
XYZ|106|L"Button"|L"Cancel"
LIST
exit $status
