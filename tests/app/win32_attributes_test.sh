#!/usr/bin/env bash
# Runs the attribute dialogs' test program (plandor_win32_attributes_tests.exe, tests/app/win32_attributes_test.cpp)
# under a virtual X display and Wine, with its program folder in <build>/win32_attributes_home, and checks the
# templates' controls in Wine's dialog trace against their documented ids, classes and captions. Fails
# unless its closing line reports no failure. Screenshots go to <build>/screenshots.
#   tests/app/win32_attributes_test.sh <build folder>
set -eu
build=$(cd "${1:?usage: win32_attributes_test.sh <build folder>}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/app/win32_env.sh"
tests="$build/plandor_win32_attributes_tests.exe.so"
[ -f "$tests" ] || { echo "win32 attribute dialog tests: $tests is missing" >&2; exit 1; }
home="$build/win32_attributes_home"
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
  exit 0' 2>&1 | grep -v "X connection to .* broken" >&2
set -e
WINEPREFIX="$build/wineprefix" "$WINESERVER" -k 2>/dev/null || true
cat "$home/results.txt"
status=0
summary=$(tail -n 1 "$home/results.txt")
echo "$summary" | grep -Eq '^[0-9]+ passed, 0 failed$' || { echo "win32 attribute dialog tests: $summary" >&2; status=1; }

trace="$home/dialog.trace"
missing=0
while IFS='|' read -r dialog id class caption; do
  [ -z "$dialog" ] && continue
  if ! grep -F "DIALOG_GetControl32" "$trace" | grep -qF "$class $caption $id, "; then
    echo "win32 attribute dialog tests: $dialog: no control $id ($class \"$caption\") in the dialog trace" >&2
    missing=1
  fi
done <<'LIST'
Attributes|486|L"Button"|L"&ID (Sequential, i.e. 1,2,3,...)"
Attributes|495|L"Edit"|L""
Attributes|610|L"Button"|L"&LAYER"
Attributes|611|L"Button"|L"&COLOR (Pen #)"
Attributes|612|L"Button"|L"LINE&TYPE"
Attributes|1905|L"Button"|L"THIC&KNESS"
Attributes|1906|L"Edit"|L""
Attributes|487|L"Button"|L"&HANDLE"
Attributes|613|L"Button"|L"ENTIT&Y"
Attributes|517|L"Button"|L"ELE&VATION"
Attributes|1901|L"Button"|L"..."
Attributes|1902|L"Button"|L"LINEW&EIGHT"
Attributes|1904|L"Button"|L"..."
Attributes|101|L"Button"|L"LINE&WIDTH"
Attributes|1510|L"Button"|L"&RGB"
Attributes|1507|L"Edit"|L""
Attributes|1509|L"Edit"|L""
Attributes|125|L"Button"|L"LEN&GTH"
Attributes|133|L"Button"|L"..."
Attributes|145|L"Button"|L"XCOORD"
Attributes|151|L"Button"|L"..."
Attributes|146|L"Button"|L"YCOORD"
Attributes|150|L"Button"|L"..."
Attributes|526|L"Button"|L"Entity &Specific"
Attributes|712|L"Button"|L"From &ATTRIBS"
Attributes|715|L"Button"|L"From &XDATA"
Attributes|642|L"Button"|L"From Text"
Attributes|143|L"Button"|L"&User Defined"
Attributes|116|L"Static"|L""
Attributes|1015|L"Button"|L"&Help"
Text Attributes|642|L"Button"|L"TEXT (actual string value)"
Text Attributes|508|L"Edit"|L""
Text Attributes|494|L"Button"|L"TEXT HEIGHT"
Text Attributes|503|L"Button"|L"TEXT STYLE"
Text Attributes|504|L"Button"|L"TEXT ANGLE"
Text Attributes|505|L"Button"|L"JUSTIFICATION (Horizontal)"
Text Attributes|1511|L"Button"|L"FONT"
Text Attributes|1512|L"Edit"|L""
Text Attributes|611|L"Button"|L"&PEN (Color #)"
Text Attributes|1015|L"Button"|L"&Help"
Entity Specific Attributes|138|L"Button"|L"Name"
Entity Specific Attributes|427|L"Edit"|L""
Entity Specific Attributes|811|L"Button"|L"Rotation Angle"
Entity Specific Attributes|812|L"Edit"|L""
Entity Specific Attributes|809|L"Button"|L"Scale"
Entity Specific Attributes|810|L"Edit"|L""
Entity Specific Attributes|116|L"Static"|L""
Lineweight Settings|2002|L"ComboBox"|L""
Lineweight Settings|1015|L"Button"|L"&Help"
LIST
[ "$missing" -eq 0 ] || status=1
[ "$status" -eq 0 ] && echo "win32 attribute dialog tests: the templates' controls match their documented ids, classes and captions"
exit "$status"
