#!/usr/bin/env bash
# The winelib build of plandor.exe in batch mode under a virtual X display, against the native plandor of
# the same build: `/SHP=lin /H` converts the sample drawing into the same files byte for byte, with the same
# message lines on the standard output and the same log lines (apart from the date and the paths), and
# creates its hidden tool window "Plandor" on the way; a bad command fails with a non-zero exit code without
# waiting for anyone; a drawing whose name holds a blank converts.
#   tests/app/win32_smoke.sh <build folder>
# The Wine prefix lives in <build folder>/wineprefix and is made once; the Wine server started here is
# stopped at the end.
set -eu
build=$(cd "${1:?usage: win32_smoke.sh <build folder>}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/app/win32_env.sh"
native="$build/plandor"
[ -x "$native" ] || { echo "win32 smoke: $native is missing" >&2; exit 1; }

work="$build/win32_smoke"
rm -rf "$work"
mkdir -p "$work/native" "$work/wine"
cp "$root/examples/sample.dxf" "$work/native/"
cp "$root/examples/sample.dxf" "$work/wine/"
cp "$root/examples/sample.dxf" "$work/wine/my site.dxf"
(cd "$work/native" && "$native" /SHP=lin sample.dxf roads.shp >stdout.txt 2>stderr.txt)
cp "$build/plandor.log" "$work/native/plandor.log"
trace="$work/wine/trace.txt"

export WORK="$work" TRACE="$trace" BUILD="$build"
set +e
xvfb-run -a sh -c '
  if [ ! -f "$WINEPREFIX/system.reg" ]; then "$WINE" wineboot -i >/dev/null 2>&1; fi
  "$WINESERVER" -p
  cd "$WORK/wine"
  WINEDEBUG=trace+win "$WINE" "$PROGRAM" /SHP=lin /H sample.dxf roads.shp >stdout.txt 2>"$TRACE"
  echo $? >rc.txt
  cp "$BUILD/plandor.log" plandor.log 2>/dev/null
  "$WINE" "$PROGRAM" /SHP=lin /H missing.dxf none.shp >bad_stdout.txt 2>/dev/null
  echo $? >bad_rc.txt
  "$WINE" "$PROGRAM" /SHP=pol /H "my site.dxf" >blank_stdout.txt 2>&1
  echo $? >blank_rc.txt
  "$WINESERVER" -k 2>/dev/null
  exit 0' 2>&1 | grep -v "X connection to .* broken" >&2
set -e

fail() { echo "win32 smoke: $*" >&2; exit 1; }
[ "$(cat "$work/wine/rc.txt")" = 0 ] || { tail -n 20 "$trace" >&2; fail "plandor.exe exited with code $(cat "$work/wine/rc.txt")"; }
for f in roads.shp roads.shx roads.dbf; do
  [ -f "$work/wine/$f" ] || fail "plandor.exe wrote no $f"
  cmp -s "$work/native/$f" "$work/wine/$f" || fail "$f differs from the native program's"
done
diff -u "$work/native/stdout.txt" "$work/wine/stdout.txt" >&2 || fail "the message lines differ from the native program's"
# The log: the same lines once the start and end times are taken out.
strip_times() { grep -v -E '^(Start|End): ' "$1"; }
diff -u <(strip_times "$work/native/plandor.log") <(strip_times "$work/wine/plandor.log") >&2 ||
  fail "the log lines differ from the native program's"
# Wine's window trace names each window created: class "Plandor", WS_EX_TOOLWINDOW (0x80), 1 by 1.
grep -Eq 'CreateWindowEx "Plandor" L"Plandor" ex=00000080 .* 1x1 ' "$trace" ||
  fail "the hidden tool window \"Plandor\" was not created"
[ "$(cat "$work/wine/bad_rc.txt")" != 0 ] || fail "a command naming a missing drawing exited with code 0"
grep -q "File does not exist" "$work/wine/bad_stdout.txt" || fail "the missing drawing was not reported"
# A drawing whose name holds a blank: the command line Wine hands over is split as the batch parser splits it.
[ "$(cat "$work/wine/blank_rc.txt")" = 0 ] && [ -f "$work/wine/my site_pol.shp" ] ||
  fail "a drawing name with a blank was not converted: $(tail -n 3 "$work/wine/blank_stdout.txt")"
echo "win32 smoke: plandor.exe /SHP=lin /H converts the sample exactly as plandor does"
