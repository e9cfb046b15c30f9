#!/usr/bin/env bash
# Journeys through the real plandor.exe in a Wine virtual desktop under Xvfb, driven with xdotool and judged
# by the files written, the settings files and the exit codes:
#   1. the main window opens on the fixture folder; selecting the drawing proposes "Save sample_lin.shp";
#      Esc leaves the window open; the About box opens and closes; Esc closes the Settings dialog; Save
#      writes the Shapefile; "..." and a name ending in .bln write a Surfer Blanking file; closing the window
#      writes its position into plandor.ini;
#   2. a second instance started meanwhile exits at once and writes nothing;
#   3. the batch window converts a drawing and Exit (Enter on its focused Exit button) closes it, saving its
#      position into pdrbatch.ini; with /X it closes by itself;
#   4. a command file with ShowNextButton runs one command per press of Next, and View Log starts the
#      configured Editor on the log.
#   5. the Settings dialog, opened from the main window, switches the output to XYZ, and its XYZ Settings
#      dialog to the move/draw layout; OK in both, then Save writes a .xyz file identical to the native
#      program's /XYZ=movedrawh output, and plandor.ini keeps both choices at exit.
# Screenshots of the main window, the about box and the batch window go to <build>/screenshots/.
#   tests/app/win32_journeys.sh <build folder>
set -eu
build=$(cd "${1:?usage: win32_journeys.sh <build folder>}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/app/win32_env.sh"
command -v xdotool >/dev/null || { echo "win32 journeys: xdotool is missing (scripts/setup.sh)" >&2; exit 1; }
command -v import >/dev/null || { echo "win32 journeys: ImageMagick's import is missing (scripts/setup.sh)" >&2; exit 1; }

work="$build/win32_journeys"
shots="$build/screenshots"
rm -rf "$work"
mkdir -p "$work/drawings" "$shots"
cp "$root/examples/sample.dxf" "$work/drawings/"
rm -f "$build/plandor.ini" "$build/pdrbatch.ini"
drawings_windows="Z:$(echo "$work/drawings/" | tr / '\\')"
# The main window at a known place of the virtual desktop: the clicks below aim at its controls from there.
# Its last translation was a Polyline Shapefile, so the output proposed is sample_lin.shp.
printf '[plndr]\r\nInDir=%s\r\n[Windows]\r\n0=100,100\r\n[LastTrans]\r\nLastShapeType=3\r\n' "$work/drawings/" \
  >"$build/plandor.ini"
# The Editor of the batch window's View Log: a probe that writes down what it was asked to open.
printf '#!/bin/sh\necho "$@" >"%s/editor_args.txt"\n' "$work" >"$work/editor.sh"
chmod +x "$work/editor.sh"
# The reference of journey 5: the native program's move/draw XYZ file of the same drawing, with settings of
# its own (an empty data folder).
mkdir -p "$work/native/home"
cp "$root/examples/sample.dxf" "$work/native/"
(cd "$work/native" && PLANDOR_HOME="$work/native/home" "$build/plandor" /SHP=lin /XYZ=movedrawh sample.dxf \
  reference.xyz >stdout.txt 2>stderr.txt) || echo "win32 journeys: the native program wrote no reference .xyz" >&2
export WORK="$work" SHOTS="$shots" BUILD="$build" DRAWINGS_WINDOWS="$drawings_windows"

set +e
timeout 240 xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  set -u
  log() { echo "journeys: $*" >>"$WORK/journeys.log"; }
  fail() { log "FAIL $*"; echo "FAIL $*" >>"$WORK/failures.txt"; }
  # Waits up to $2 seconds for a window named exactly $1; prints its id.
  wait_window() {
    for _ in $(seq 1 $(( $2 * 4 ))); do
      id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
      [ -n "$id" ] && { echo "$id"; return 0; }
      sleep 0.25
    done
    return 1
  }
  # Clicks at (x, y) from the top-left corner of the main window, which stands at (100, 100) of the
  # virtual desktop (its X windows do not tell their place inside it).
  click_in() {
    xdotool mousemove $(( 100 + $2 )) $(( 100 + $3 )) click 1
  }
  wait_file() { for _ in $(seq 1 $(( $2 * 4 ))); do [ -f "$1" ] && return 0; sleep 0.25; done; return 1; }
  wait_pid() { for _ in $(seq 1 $(( $2 * 4 ))); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.25; done; return 1; }

  if [ ! -f "$WINEPREFIX/system.reg" ]; then "$WINE" wineboot -i >/dev/null 2>&1; fi
  "$WINESERVER" -p

  # Each start gets a desktop of its own: a desktop of the same name that is still closing down would refuse
  # to start the next program.
  # 1. The main window.
  cd "$WORK/drawings"
  "$WINE" explorer /desktop=journey1,1260x880 "$PROGRAM" >"$WORK/main.out" 2>"$WORK/main.err" &
  main=$!
  if ! win=$(wait_window Plandor 40); then
    fail "the main window did not open"
  else
    sleep 2
    # The first file of the list (the fixture folder holds one drawing).
    click_in "$win" 59 66
    sleep 2
    # 2. A second instance exits at once and writes nothing.
    start=$(date +%s)
    timeout 30 "$WINE" "$PROGRAM" /SHP=lin /H sample.dxf second.shp >"$WORK/second.out" 2>&1
    echo $? >"$WORK/second_rc.txt"
    echo $(( $(date +%s) - start )) >"$WORK/second_seconds.txt"
    # Esc is swallowed: the window stays.
    xdotool key Escape
    sleep 1
    xdotool search --onlyvisible --name "^Plandor\$" >/dev/null 2>&1 || fail "Esc closed the main window"
    # The About box.
    click_in "$win" 617 319
    if wait_window "About Plandor" 10 >/dev/null; then
      sleep 1
      import -window root "$SHOTS/about.png"
      xdotool key Return
      sleep 1
    else
      fail "the About box did not open"
    fi
    # Esc closes a settings dialog (the block is lifted while it is open), and only that.
    click_in "$win" 519 319
    if wait_window Settings 10 >/dev/null; then
      sleep 1
      xdotool key Escape
      sleep 1
      xdotool search --onlyvisible --name "^Settings\$" >/dev/null 2>&1 && fail "Esc did not close the Settings dialog"
      xdotool search --onlyvisible --name "^Plandor\$" >/dev/null 2>&1 || fail "Esc in Settings closed the main window"
    else
      fail "the Settings dialog did not open"
    fi
    # Save: the Shapefile is written.
    click_in "$win" 644 43
    wait_file "$WORK/drawings/sample_lin.dbf" 30 || fail "Save wrote no Shapefile"
    sleep 2
    import -window root "$SHOTS/main_window.png"
    # "..." opens the save dialog: a name with the Blanking extension makes a Surfer Blanking file.
    click_in "$win" 756 43
    if save=$(wait_window "Save As" 10); then
      sleep 1
      xdotool windowactivate "$save" 2>/dev/null
      xdotool type --delay 50 "abc.bln"
      xdotool key Return
      wait_file "$WORK/drawings/abc.bln" 30 || fail "the save dialog'"'"'s name made no Blanking file"
    else
      fail "the save dialog did not open"
    fi
    sleep 1
    # Its "x" (the Cancel button of the open-file dialog) closes the window, and with it the program.
    click_in "$win" 776 272
    wait_pid "$main" 30 || fail "the main window did not close"
  fi
  wait "$main" 2>/dev/null

  # 3. The batch window: Exit closes it; with /X it closes by itself.
  "$WINE" explorer /desktop=journey2,1260x880 "$PROGRAM" /SHP=pol sample.dxf batch.shp >"$WORK/batch.out" 2>&1 &
  batch=$!
  if win=$(wait_window Plandor 40); then
    wait_file "$WORK/drawings/batch.dbf" 30 || fail "the batch window wrote no Shapefile"
    sleep 2
    import -window root "$SHOTS/batch_window.png"
    xdotool windowactivate "$win" 2>/dev/null; xdotool key Return
    wait_pid "$batch" 30 || fail "Exit did not close the batch window"
  else
    fail "the batch window did not open"
  fi
  wait "$batch" 2>/dev/null
  "$WINE" explorer /desktop=journey3,1260x880 "$PROGRAM" /SHP=pt /X sample.dxf closing.shp >"$WORK/closing.out" 2>&1 &
  closing=$!
  wait_pid "$closing" 60 || fail "with /X the batch window did not close by itself"
  [ -f "$WORK/drawings/closing.dbf" ] || fail "with /X the batch wrote no Shapefile"

  # 4. A command file with the Next button: one command per press; View Log starts the Editor on the log.
  printf "[plndr]\r\nShowNextButton=1\r\nEditor=%s\r\n" "$WORK/editor.sh" >"$BUILD/pdrbatch.ini"
  printf "/SHP=lin sample.dxf first.shp\n/SHP=pol sample.dxf second_cmd.shp\n" >"$WORK/drawings/commands.txt"
  "$WINE" explorer /desktop=journey4,1260x880 "$PROGRAM" @commands.txt >"$WORK/next.out" 2>&1 &
  next=$!
  if win=$(wait_window Plandor 40); then
    wait_file "$WORK/drawings/first.dbf" 30 || fail "the first command wrote nothing"
    sleep 2
    [ -f "$WORK/drawings/second_cmd.dbf" ] && fail "the second command ran before Next was pressed"
    xdotool windowactivate "$win" 2>/dev/null; xdotool key Return
    wait_file "$WORK/drawings/second_cmd.dbf" 30 || fail "Next did not run the second command"
    sleep 1
    xdotool windowactivate "$win" 2>/dev/null; xdotool key alt+l
    wait_file "$WORK/editor_args.txt" 15 || fail "View Log did not start the Editor"
    xdotool windowactivate "$win" 2>/dev/null; xdotool key alt+x
    wait_pid "$next" 30 || fail "Exit did not close the batch window after the command file"
  else
    fail "the batch window of the command file did not open"
  fi
  wait "$next" 2>/dev/null

  # 5. Settings: XYZ output, and in XYZ Settings the move/draw layout; OK in both; Save writes the .xyz file.
  cd "$WORK/drawings"
  "$WINE" explorer /desktop=journey5,1260x880 "$PROGRAM" >"$WORK/settings.out" 2>&1 &
  main=$!
  if ! win=$(wait_window Plandor 40); then
    fail "the main window did not open for the Settings journey"
  else
    sleep 2
    click_in "$win" 59 66
    sleep 2
    click_in "$win" 519 319
    if wait_window Settings 10 >/dev/null; then
      sleep 1
      # The format list has the focus: two down is XYZ, whose settings button is the next stop.
      xdotool key Down Down
      sleep 0.5
      xdotool key Tab space
      if wait_window "XYZ Output Format" 10 >/dev/null; then
        sleep 1
        # Its data format list has the focus: one down is the move/draw layout; Enter is its OK.
        xdotool key Down
        sleep 0.5
        import -window root "$SHOTS/xyz_settings_journey.png"
        xdotool key Return
        sleep 1
        xdotool search --onlyvisible --name "^XYZ Output Format\$" >/dev/null 2>&1 &&
          fail "Enter did not close the XYZ Output Format dialog"
      else
        fail "XYZ Settings did not open its dialog"
      fi
      # Alt+F puts the focus back on the format list, where Enter is the Settings dialog'"'"'s OK.
      xdotool key alt+f
      sleep 0.5
      xdotool key Return
      sleep 1
      if xdotool search --onlyvisible --name "^Settings\$" >/dev/null 2>&1; then
        fail "OK did not close the Settings dialog"
        # Esc closes whatever dialog is left, so that the main window can close below.
        xdotool key Escape; sleep 0.5; xdotool key Escape; sleep 0.5
      fi
      sleep 1
      click_in "$win" 644 43
      for _ in $(seq 1 120); do
        ls "$WORK/drawings"/*.xyz >/dev/null 2>&1 && break
        sleep 0.25
      done
      sleep 1
    else
      fail "the Settings dialog did not open from the main window"
    fi
    click_in "$win" 776 272
    wait_pid "$main" 30 || fail "the main window did not close after the Settings journey"
  fi
  wait "$main" 2>/dev/null

  "$WINESERVER" -k 2>/dev/null
  exit 0' 2>&1 | grep -v "X connection to .* broken" >&2
rc=${PIPESTATUS[0]}
set -e
WINEPREFIX="$build/wineprefix" "$WINESERVER" -k 2>/dev/null || true

status=0
fail() { echo "win32 journeys: $*" >&2; status=1; }
[ "$rc" -eq 0 ] || fail "the session ended with code $rc (a hang is stopped after 240 s)"
[ -f "$work/failures.txt" ] && while read -r line; do fail "$line"; done <"$work/failures.txt"
[ "$(cat "$work/second_rc.txt" 2>/dev/null)" = 0 ] || fail "the second instance did not exit with 0"
[ "$(cat "$work/second_seconds.txt" 2>/dev/null || echo 99)" -le 10 ] || fail "the second instance did not exit at once"
[ ! -e "$work/drawings/second.shp" ] || fail "the second instance converted the drawing"
[ ! -s "$work/second.out" ] || fail "the second instance wrote: $(cat "$work/second.out")"
grep -qi '^\[Windows\]' "$build/plandor.ini" || fail "closing the main window saved no window position"
grep -q '^0=' "$build/plandor.ini" || fail "plandor.ini has no main window position"
grep -q '^1=' "$build/pdrbatch.ini" 2>/dev/null || fail "pdrbatch.ini has no batch window position"
grep -q "plandor.log" "$work/editor_args.txt" 2>/dev/null || fail "View Log did not name the log: $(cat "$work/editor_args.txt" 2>/dev/null)"
# Journey 5: the file the dialogs' choices made is the native program's move/draw file.
xyz=$(ls "$work/drawings"/*.xyz 2>/dev/null | head -n 1)
if [ -z "$xyz" ]; then
  fail "Save after the Settings dialog wrote no .xyz file"
elif [ ! -s "$work/native/reference.xyz" ]; then
  fail "no native reference .xyz to compare with"
else
  head -n 1 "$xyz" | grep -q "^_DRAW,_X,_Y" || fail "$(basename "$xyz") has no move/draw header: $(head -n 1 "$xyz")"
  cmp -s "$work/native/reference.xyz" "$xyz" ||
    fail "$(basename "$xyz") differs from the native /XYZ=movedrawh file: $(diff "$work/native/reference.xyz" "$xyz" | head -n 4)"
fi
grep -q "^SaveFileType=2" "$build/plandor.ini" && grep -q "^DataFormat=1" "$build/plandor.ini" ||
  fail "plandor.ini did not keep SaveFileType=2 and DataFormat=1 at exit"
for shot in main_window about batch_window; do
  [ -s "$shots/$shot.png" ] || fail "no screenshot $shot.png"
done
[ "$status" -eq 0 ] && echo "win32 journeys: main window, second instance, About, batch window, Settings: all as expected (screenshots in $shots)"
exit "$status"
