#!/usr/bin/env bash
# Runs the table dialogs' test program (plandor_win32_tables_tests.exe, tests/app/win32_tables_test.cpp)
# under a virtual X display and Wine, with its program folder in <build>/win32_tables_home, and checks the
# templates' controls in Wine's dialog trace against their documented ids, classes and captions. Fails
# unless its closing line reports no failure. Screenshots go to <build>/screenshots.
#   tests/app/win32_tables_test.sh <build folder>
set -eu
build=$(cd "${1:?usage: win32_tables_test.sh <build folder>}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/app/win32_env.sh"
tests="$build/plandor_win32_tables_tests.exe.so"
[ -f "$tests" ] || { echo "win32 table dialog tests: $tests is missing" >&2; exit 1; }
home="$build/win32_tables_home"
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
echo "$summary" | grep -Eq '^[0-9]+ passed, 0 failed$' || { echo "win32 table dialog tests: $summary" >&2; status=1; }

trace="$home/dialog.trace"
missing=0
while IFS='|' read -r dialog id class caption; do
  [ -z "$dialog" ] && continue
  if ! grep -F "DIALOG_GetControl32" "$trace" | grep -qF "$class $caption $id, "; then
    echo "win32 table dialog tests: $dialog: no control $id ($class \"$caption\") in the dialog trace" >&2
    missing=1
  fi
done <<'LIST'
Save Table As..|244|L"Static"|L"Enter New Table Name:"
Save Table As..|301|L"Edit"|L""
Save Table As..|116|L"Static"|L""
Save Table As..|1015|L"Button"|L"&Help"
Field Specification|138|L"Static"|L""
Field Specification|1522|L"Static"|L"Type:"
Field Specification|1523|L"ComboBox"|L""
Field Specification|1528|L"Static"|L"Numeric"
Field Specification|1524|L"Static"|L"Width:"
Field Specification|1525|L"ComboBox"|L""
Field Specification|1526|L"Static"|L"Decimal places:"
Field Specification|1527|L"ComboBox"|L""
Enter User Attributes Values|249|L"Static"|L"Field Name:"
Enter User Attributes Values|250|L"Static"|L"Value:"
Enter User Attributes Values|220|L"Static"|L""
Enter User Attributes Values|240|L"Edit"|L""
Enter User Attributes Values|260|L"ComboBox"|L""
Enter User Attributes Values|272|L"ComboBox"|L""
Enter User Attributes Values|1015|L"Button"|L"&Help"
User Defined Attributes|202|L"Button"|L"Output User Defined Attributes"
User Defined Attributes|243|L"ComboBox"|L""
User Defined Attributes|244|L"Static"|L"Select Table:"
User Defined Attributes|203|L"Button"|L""
User Defined Attributes|220|L"Edit"|L""
User Defined Attributes|230|L"Button"|L"..."
User Defined Attributes|283|L"Button"|L"..."
User Defined Attributes|247|L"Static"|L"Position relative to other attributes:"
User Defined Attributes|248|L"ComboBox"|L""
User Defined Attributes|252|L"Button"|L"Prompt for values before each conversion"
User Defined Attributes|120|L"Button"|L"Save Table"
User Defined Attributes|246|L"Button"|L"Save Table As.."
User Defined Attributes|245|L"Button"|L"Delete Table"
User Defined Attributes|249|L"Static"|L"Field Name:"
User Defined Attributes|250|L"Static"|L"Default Value:"
Attach ATTRIB Data to Polygons|1504|L"Button"|L"Derive feature attributes from ATTRIB data."
Attach ATTRIB Data to Polygons|1804|L"Button"|L"Select &All"
Attach ATTRIB Data to Polygons|1806|L"Button"|L"&Clear All"
Points with Attrib Data|1504|L"Button"|L"Derive Attributes from ATTRIB data."
Points with Attrib Data|1801|L"Button"|L"All selected ATTRIB fields must exist for the Block Insert"
Points with Attrib Data|1802|L"Button"|L"At least 1 of the ATTRIB fields must exist for the Block Insert"
Points with Attrib Data|1803|L"Button"|L"No requirement for a matching ATTRIB field"
Extended Entity Data (XData)|1503|L"Button"|L"Attributes from &XDATA"
Extended Entity Data (XData)|1102|L"ComboBox"|L""
Extended Entity Data (XData)|1107|L"ComboBox"|L""
Extended Entity Data (XData)|1104|L"Static"|L""
Extended Entity Data (XData)|1105|L"Static"|L""
Extended Entity Data (XData)|1112|L"Button"|L"List"
Extended Entity Data (XData)|1601|L"Static"|L""
Extended Entity Data (XData)|1015|L"Button"|L"&Help"
Values Field Entry|545|L"Static"|L"Field Name:"
Values Field Entry|548|L"Static"|L""
Values Field Entry|1522|L"Static"|L"Value Entry Type:"
Values Field Entry|524|L"ComboBox"|L""
Values Field Entry|513|L"Static"|L"List:"
Values Field Entry|514|L"ComboBox"|L""
Values Field Entry|541|L"Static"|L"Default Value:"
Values Field Entry|542|L"ComboBox"|L""
Values Field Entry|540|L"Static"|L"Default Value:"
Values Field Entry|233|L"Edit"|L""
Values Field Entry|537|L"Static"|L"Parent Field:"
Values Field Entry|539|L"ComboBox"|L""
Values Field Entry|532|L"Static"|L"Parent Value:"
Values Field Entry|533|L"ComboBox"|L""
Values Field Entry|104|L"Static"|L"-->"
Values Field Entry|534|L"Static"|L"Sub-List:"
Values Field Entry|535|L"ComboBox"|L""
Values Field Entry|543|L"Static"|L"Default Value:"
Values Field Entry|544|L"ComboBox"|L""
Values Field Entry|116|L"Static"|L""
LIST
[ "$missing" -eq 0 ] || status=1
[ "$status" -eq 0 ] && echo "win32 table dialog tests: the templates' controls match their documented ids, classes and captions"
exit "$status"
