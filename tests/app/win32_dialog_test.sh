# Sourced by the scripts of the winelib dialog test programs (after win32_env.sh): runs a test program under
# a virtual X display and Wine with Wine's dialog trace, and checks the controls the templates created.
#   run_dialog_test_program <label> <program> <home> [file to copy into home]
#     Runs the program with <home> (made afresh) as its program folder; prints its results and sets status
#     to 1 unless its closing line reports no failure. Screenshots go to $build/screenshots.
#   check_dialog_controls <label> <<'LIST' ... LIST
#     Each line: template caption | id | class | caption of a control a template must create; sets status to 1
#     for each one Wine's trace does not show.
status=0
run_dialog_test_program() {
  local label=$1 tests=$2 home=$3 extra=${4:-}
  [ -f "$tests" ] || { echo "$label: $tests is missing" >&2; exit 1; }
  rm -rf "$home"
  mkdir -p "$home" "$build/screenshots"
  [ -n "$extra" ] && [ -f "$extra" ] && cp "$extra" "$home/"
  trace="$home/dialog.trace"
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
  cat "$home/results.txt" 2>/dev/null || true
  local summary
  summary=$(tail -n 1 "$home/results.txt" 2>/dev/null)
  echo "$summary" | grep -Eq '^[0-9]+ passed, 0 failed$' || { echo "$label: $summary" >&2; status=1; }
}

check_dialog_controls() {
  local label=$1 dialog id class caption
  # A line of the trace: DIALOG_GetControl32 <class> <caption> <id>, x, y, w, h, style, ...
  while IFS='|' read -r dialog id class caption; do
    [ -z "$dialog" ] && continue
    if ! grep -F "DIALOG_GetControl32" "$trace" | grep -qF "$class $caption $id, "; then
      echo "$label: $dialog: no control $id ($class \"$caption\") in the dialog trace" >&2
      status=1
    fi
  done
}
