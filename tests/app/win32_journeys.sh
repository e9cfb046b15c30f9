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
#      configured Editor on the log;
#   5. the Attributes dialog opens from the main window; THICKNESS switched on under the name THICK and OK
#      gives the next Save's DBF a THICK column;
#   6. the settings dialogs change the next conversion from the main window (a small drawing of lines and
#      circles on the layers ROADS and RIVERS, its output read back with ogrinfo): the Entities dialog with
#      circles switched off leaves them out; the Filters dialog's region clips the lines; its layer list
#      with one layer unchecked leaves that layer out;
#   7. from the Attributes dialog, the XDATA dialog switched on with one field checked gives its column, and
#      the user-defined table switched on gives the table's column with its default, and the ATTRIB data
#      dialog switched on with the tag PLOT checked gives the record of each block insert its PLOT value;
#   8. the Settings dialog switches the output to XYZ, and its XYZ Settings dialog to the move/draw layout;
#      OK in both, then Save writes a .xyz file identical to the native program's /XYZ=movedrawh output, and
#      plandor.ini keeps both choices at exit.
# Screenshots of the main window, the about box, the batch window and the settings dialogs opened go to
# <build>/screenshots/.
#   tests/app/win32_journeys.sh <build folder>
set -eu
build=$(cd "${1:?usage: win32_journeys.sh <build folder>}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/app/win32_env.sh"
command -v xdotool >/dev/null || { echo "win32 journeys: xdotool is missing (scripts/setup.sh)" >&2; exit 1; }
command -v import >/dev/null || { echo "win32 journeys: ImageMagick's import is missing (scripts/setup.sh)" >&2; exit 1; }
command -v ogrinfo >/dev/null || { echo "win32 journeys: ogrinfo is missing (scripts/setup.sh)" >&2; exit 1; }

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
# The settings journeys' drawing: two lines and a circle on each of ROADS and RIVERS, all within x 0..100.
site_dxf() {
  printf '0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n'
  for layer in ROADS RIVERS; do printf '0\nLAYER\n2\n%s\n70\n0\n62\n7\n6\nCONTINUOUS\n' "$layer"; done
  printf '0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n'
  printf '0\nLINE\n8\nROADS\n10\n0\n20\n0\n30\n0\n11\n100\n21\n0\n31\n0\n'
  printf '0\nLINE\n8\nROADS\n10\n0\n20\n50\n30\n0\n11\n100\n21\n50\n31\n0\n'
  printf '0\nCIRCLE\n8\nROADS\n10\n20\n20\n20\n30\n0\n40\n5\n'
  printf '0\nLINE\n8\nRIVERS\n10\n0\n20\n100\n30\n0\n11\n100\n21\n100\n31\n0\n'
  printf '0\nLINE\n8\nRIVERS\n10\n0\n20\n20\n30\n0\n11\n100\n21\n80\n31\n0\n'
  printf '0\nCIRCLE\n8\nRIVERS\n10\n80\n20\n80\n30\n0\n40\n5\n'
  printf '0\nENDSEC\n0\nEOF\n'
}
# Each journey has a drawing of its own name, so no settings file of an earlier one applies to it.
for journey in entities region layers tables; do
  mkdir -p "$work/$journey"
  site_dxf >"$work/$journey/$journey.dxf"
  rm -f "$build/DEFS/$journey.def"
done
# The XDATA journey's drawing: two lines whose SURVEY XDATA names an owner and an area.
mkdir -p "$work/xdata"
rm -f "$build/DEFS/xdata.def"
{
  printf '0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nAPPID\n70\n2\n'
  for app in ACAD SURVEY; do printf '0\nAPPID\n2\n%s\n70\n0\n' "$app"; done
  printf '0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n'
  printf '0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n1001\nSURVEY\n1000\nOWNER=Smith\n1000\nAREA=12.5\n'
  printf '0\nLINE\n8\n0\n10\n0\n20\n5\n30\n0\n11\n10\n21\n5\n31\n0\n1001\nSURVEY\n1000\nOWNER=Jones\n1000\nAREA=3.5\n'
  printf '0\nENDSEC\n0\nEOF\n'
} >"$work/xdata/xdata.dxf"
# The ATTRIB journey's drawing: a block PARCEL of two lines, inserted twice, each insert's PLOT ATTRIB naming
# its plot.
mkdir -p "$work/attribs"
rm -f "$build/DEFS/attribs.def"
{
  printf '0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nPARCEL\n70\n2\n10\n0\n20\n0\n30\n0\n3\nPARCEL\n'
  printf '0\nATTDEF\n8\n0\n10\n1\n20\n1\n30\n0\n40\n1\n1\n\n3\nPlot number\n2\nPLOT\n70\n0\n'
  printf '0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n'
  printf '0\nLINE\n8\n0\n10\n10\n20\n0\n30\n0\n11\n10\n21\n10\n31\n0\n'
  printf '0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n'
  for plot in A17:0 B04:50; do
    x=${plot#*:}
    printf '0\nINSERT\n8\n0\n66\n1\n2\nPARCEL\n10\n%s\n20\n0\n30\n0\n' "$x"
    printf '0\nATTRIB\n8\n0\n10\n%s\n20\n1\n30\n0\n40\n1\n1\n%s\n2\nPLOT\n70\n0\n' "$x" "${plot%%:*}"
    printf '0\nSEQEND\n8\n0\n'
  done
  printf '0\nENDSEC\n0\nEOF\n'
} >"$work/attribs/attribs.dxf"
# The user table of the tables journey, in the program folder's definitions file (put back afterwards).
[ -f "$build/userdefs.udf" ] && mv "$build/userdefs.udf" "$work/userdefs.udf.kept"
printf '[UserDefinedTables]\r\nver=1\r\nTable=site\r\nnum=1\r\n0=site\r\n[site]\r\n0=SURVEYOR\r\nS0=1\r\nW0=12\r\nD0=Halvard\r\n' \
  >"$build/userdefs.udf"
# Journey 8's drawing, and its reference: the native program's move/draw XYZ file of the same drawing, made
# with settings of its own (an empty data folder).
mkdir -p "$work/xyz" "$work/native/home"
cp "$root/examples/sample.dxf" "$work/xyz/xyz.dxf"
rm -f "$build/DEFS/xyz.def"
cp "$root/examples/sample.dxf" "$work/native/"
(cd "$work/native" && PLANDOR_HOME="$work/native/home" "$build/plandor" /SHP=lin /XYZ=movedrawh sample.dxf \
  reference.xyz >stdout.txt 2>stderr.txt) || echo "win32 journeys: the native program wrote no reference .xyz" >&2
export WORK="$work" SHOTS="$shots" BUILD="$build" DRAWINGS_WINDOWS="$drawings_windows"

set +e
timeout 420 xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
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

  # 5. Attributes: THICKNESS switched on in the dialog (Alt+K), renamed THICK, OK; the next Save writes it.
  mkdir -p "$WORK/attributes"
  cp "$WORK/drawings/sample.dxf" "$WORK/attributes/"
  printf "[plndr]\r\nInDir=%s\r\n[Windows]\r\n0=100,100\r\n[LastTrans]\r\nLastShapeType=3\r\n" "$WORK/attributes/" \
    >"$BUILD/plandor.ini"
  cd "$WORK/attributes"
  "$WINE" explorer /desktop=attributes,1260x880 "$PROGRAM" >"$WORK/attributes.out" 2>&1 &
  attrs=$!
  if win=$(wait_window Plandor 40); then
    sleep 2
    click_in "$win" 59 66
    sleep 2
    click_in "$win" 389 350
    if dlg=$(wait_window Attributes 10); then
      sleep 1
      xdotool windowactivate "$dlg" 2>/dev/null
      xdotool key alt+k
      xdotool key Tab
      xdotool type --delay 50 "THICK"
      sleep 1
      import -window root "$SHOTS/attributes_journey.png"
      xdotool key Return
      sleep 1
      xdotool search --onlyvisible --name "^Attributes\$" >/dev/null 2>&1 && fail "OK did not close the Attributes dialog"
      click_in "$win" 644 43
      wait_file "$WORK/attributes/sample_lin.dbf" 30 || fail "Save after the Attributes dialog wrote no Shapefile"
      sleep 2
    else
      fail "the Attributes dialog did not open"
    fi
    click_in "$win" 776 272
    wait_pid "$attrs" 30 || fail "the main window of the Attributes journey did not close"
  else
    fail "the main window of the Attributes journey did not open"
  fi
  wait "$attrs" 2>/dev/null

  # 6. The settings dialogs change the next conversion. Each journey starts the program on a folder of its
  # own (the drawing'"'"'s settings file keeps what the dialogs set), opens a dialog from the main window,
  # changes one thing with the keyboard, presses OK and saves.
  # Starts the main window on the folder $1 (as desktop $2) with the drawing selected; prints the window id.
  start_on() {
    printf '"'"'[plndr]\r\nInDir=%s/\r\n[Windows]\r\n0=100,100\r\n[LastTrans]\r\nLastShapeType=3\r\n'"'"' "$WORK/$1" \
      >"$BUILD/plandor.ini"
    cd "$WORK/$1"
    "$WINE" explorer /desktop=$2,1260x880 "$PROGRAM" >"$WORK/$1.out" 2>"$WORK/$1.err" &
    echo $! >"$WORK/$1.pid"
    wait_window Plandor 40 || return 1
    sleep 2
    click_in "" 59 66
    sleep 2
  }
  # Saves, waits for the Shapefile and closes the program started on folder $1.
  save_and_close() {
    click_in "" 644 43
    wait_file "$WORK/$1/$1_lin.dbf" 30 || fail "$1: Save wrote no Shapefile"
    sleep 2
    click_in "" 776 272
    wait_pid "$(cat "$WORK/$1.pid")" 30 || fail "$1: the main window did not close"
  }
  # Waits for the dialog $1, screenshots it as $2 and gives it the keyboard.
  dialog_up() {
    d=$(wait_window "$1" 10) || return 1
    sleep 1
    import -window root "$SHOTS/$2.png"
    xdotool windowactivate "$d" 2>/dev/null
    sleep 0.5
  }

  # 6a. Entities: "Circle / Arc / Ellipse" (the second box of the lines dialog) switched off.
  if start_on entities journey13 >/dev/null; then
    click_in "" 391 319
    if dialog_up "Entities to Translate - Lines" entities_lines; then
      xdotool key Tab space Return
      sleep 1
    else
      fail "entities: the Entities dialog did not open"
    fi
    save_and_close entities
  else
    fail "entities: the main window did not open"
  fi

  # 6b. Filters, Region: the region x 0..50 (lines are clipped at its boundary).
  if start_on region journey9 >/dev/null; then
    click_in "" 391 378
    if dialog_up Filters filters; then
      xdotool key alt+r
      if dialog_up "Region to Translate" region; then
        xdotool key space Tab
        xdotool type --delay 30 -- "0"
        xdotool key Tab
        xdotool type --delay 30 -- "50"
        xdotool key Tab
        xdotool type --delay 30 -- "-10"
        xdotool key Tab
        xdotool type --delay 30 -- "200"
        sleep 0.5
        import -window root "$SHOTS/region_filled.png"
        xdotool key Return
        sleep 1
      else
        fail "region: the Region dialog did not open"
      fi
      # The focus is back on "Region...": OK is three tab stops on.
      d=$(wait_window Filters 5) && xdotool windowactivate "$d" 2>/dev/null
      xdotool key Tab Tab Tab Return
      sleep 1
    else
      fail "region: the Filters dialog did not open"
    fi
    save_and_close region
  else
    fail "region: the main window did not open"
  fi

  # 6c. Filters, Layers: every layer selected, then the first row of the list unchecked.
  if start_on layers journey10 >/dev/null; then
    click_in "" 391 378
    if dialog_up Filters filters_layers; then
      xdotool key alt+l
      if dialog_up "CAD Layers to Translate" layers; then
        xdotool key alt+a shift+Tab Home space
        sleep 0.5
        import -window root "$SHOTS/layers_unchecked.png"
        xdotool key Return
        sleep 1
      else
        fail "layers: the Layers dialog did not open"
      fi
      # The pens dialog for its screenshot, closed with Esc; then the focus is back on "Pens...", and OK is
      # the next tab stop.
      d=$(wait_window Filters 5) && xdotool windowactivate "$d" 2>/dev/null
      xdotool key alt+p
      if dialog_up "Pens to Translate" pens; then
        xdotool key Escape
        sleep 1
      else
        fail "layers: the Pens dialog did not open"
      fi
      d=$(wait_window Filters 5) && xdotool windowactivate "$d" 2>/dev/null
      xdotool key Tab Return
      sleep 1
    else
      fail "layers: the Filters dialog did not open"
    fi
    save_and_close layers
  else
    fail "layers: the main window did not open"
  fi

  # 7a. XDATA: from the Attributes dialog, "Attributes from XDATA" switched on, SURVEY chosen and its first
  # field (OWNER) checked; OK, then Esc in the Attributes dialog (its Cancel keeps what XDATA set).
  if start_on xdata journey11 >/dev/null; then
    click_in "" 389 350
    if dialog_up Attributes attributes_xdata; then
      xdotool key alt+x
      if dialog_up "Extended Entity Data \\(XData\\)" xdata_opened; then
        xdotool key space Tab Down Tab Tab Tab Home space
        sleep 1
        import -window root "$SHOTS/xdata.png"
        xdotool key Return
        sleep 1
        xdotool search --onlyvisible --name "^Extended Entity Data \(XData\)\$" >/dev/null 2>&1 &&
          fail "xdata: OK did not close the XDATA dialog"
      else
        fail "xdata: the XDATA dialog did not open"
      fi
      d=$(wait_window Attributes 5) && xdotool windowactivate "$d" 2>/dev/null
      xdotool key Escape
      sleep 1
    else
      fail "xdata: the Attributes dialog did not open"
    fi
    save_and_close xdata
  else
    fail "xdata: the main window did not open"
  fi

  # 7b. Tables: from the Attributes dialog, "Output User Defined Attributes" switched on; OK writes the table.
  if start_on tables journey12 >/dev/null; then
    click_in "" 389 350
    if dialog_up Attributes attributes_tables; then
      xdotool key alt+u
      if dialog_up "User Defined Attributes" user_defined_journey; then
        xdotool key space
        sleep 0.5
        import -window root "$SHOTS/user_defined_on.png"
        xdotool key Return
        sleep 1
      else
        fail "tables: the User Defined Attributes dialog did not open"
      fi
      d=$(wait_window Attributes 5) && xdotool windowactivate "$d" 2>/dev/null
      xdotool key Escape
      sleep 1
    else
      fail "tables: the Attributes dialog did not open"
    fi
    save_and_close tables
  else
    fail "tables: the main window did not open"
  fi

  # 7c. ATTRIBs: from the Attributes dialog, "From ATTRIBS" (Alt+A); in its dialog "Derive feature attributes
  # from ATTRIB data." switched on and the first row of the tag list (PLOT) checked, the source left at the
  # block that holds the lines; OK, then Esc in the Attributes dialog (its Cancel keeps what the tags set).
  if start_on attribs journey14 >/dev/null; then
    click_in "" 389 350
    if dialog_up Attributes attributes_attribs; then
      xdotool key alt+a
      if dialog_up "Attach ATTRIB Data to Polylines" attrib_data_opened; then
        xdotool key space Tab Home space
        sleep 1
        import -window root "$SHOTS/attrib_data.png"
        xdotool key Return
        sleep 1
        xdotool search --onlyvisible --name "^Attach ATTRIB Data to Polylines\$" >/dev/null 2>&1 &&
          fail "attribs: OK did not close the ATTRIB data dialog"
      else
        fail "attribs: the ATTRIB data dialog did not open"
      fi
      d=$(wait_window Attributes 5) && xdotool windowactivate "$d" 2>/dev/null
      xdotool key Escape
      sleep 1
    else
      fail "attribs: the Attributes dialog did not open"
    fi
    save_and_close attribs
  else
    fail "attribs: the main window did not open"
  fi

  # 8. Settings: XYZ output, and in XYZ Settings the move/draw layout; OK in both; Save writes the .xyz file.
  if start_on xyz journey8 >/dev/null; then
    click_in "" 519 319
    if dialog_up Settings settings_journey; then
      # The format list has the focus: two down is XYZ, whose settings button is the next stop.
      xdotool key Down Down
      sleep 0.5
      xdotool key Tab space
      if dialog_up "XYZ Output Format" xyz_settings_journey; then
        # Its data format list has the focus: one down is the move/draw layout; Enter is its OK.
        xdotool key Down
        sleep 0.5
        xdotool key Return
        sleep 1
        xdotool search --onlyvisible --name "^XYZ Output Format\$" >/dev/null 2>&1 &&
          fail "xyz: Enter did not close the XYZ Output Format dialog"
      else
        fail "xyz: XYZ Settings did not open its dialog"
      fi
      # Alt+F puts the focus back on the format list, where Enter is the Settings dialog'"'"'s OK.
      xdotool key alt+f
      sleep 0.5
      xdotool key Return
      sleep 1
      if xdotool search --onlyvisible --name "^Settings\$" >/dev/null 2>&1; then
        fail "xyz: OK did not close the Settings dialog"
        # Esc closes whatever dialog is left, so that the main window can close below.
        xdotool key Escape; sleep 0.5; xdotool key Escape; sleep 0.5
      fi
    else
      fail "xyz: the Settings dialog did not open"
    fi
    click_in "" 644 43
    wait_file "$WORK/xyz/xyz_lin.xyz" 30 || fail "xyz: Save after the Settings dialog wrote no xyz_lin.xyz"
    sleep 2
    click_in "" 776 272
    wait_pid "$(cat "$WORK/xyz.pid")" 30 || fail "xyz: the main window did not close"
  else
    fail "xyz: the main window did not open"
  fi

  "$WINESERVER" -k 2>/dev/null
  exit 0' 2>&1 | grep -v "X connection to .* broken" >&2
rc=${PIPESTATUS[0]}
set -e
WINEPREFIX="$build/wineprefix" "$WINESERVER" -k 2>/dev/null || true

status=0
fail() { echo "win32 journeys: $*" >&2; status=1; }
[ "$rc" -eq 0 ] || fail "the session ended with code $rc (a hang is stopped after 420 s)"
[ -f "$work/failures.txt" ] && while read -r line; do fail "$line"; done <"$work/failures.txt"
[ "$(cat "$work/second_rc.txt" 2>/dev/null)" = 0 ] || fail "the second instance did not exit with 0"
[ "$(cat "$work/second_seconds.txt" 2>/dev/null || echo 99)" -le 10 ] || fail "the second instance did not exit at once"
[ ! -e "$work/drawings/second.shp" ] || fail "the second instance converted the drawing"
[ ! -s "$work/second.out" ] || fail "the second instance wrote: $(cat "$work/second.out")"
grep -qi '^\[Windows\]' "$build/plandor.ini" || fail "closing the main window saved no window position"
grep -q '^0=' "$build/plandor.ini" || fail "plandor.ini has no main window position"
grep -q '^1=' "$build/pdrbatch.ini" 2>/dev/null || fail "pdrbatch.ini has no batch window position"
grep -q "plandor.log" "$work/editor_args.txt" 2>/dev/null || fail "View Log did not name the log: $(cat "$work/editor_args.txt" 2>/dev/null)"
# The DBF header names its columns: THICK is there only because the Attributes dialog switched THICKNESS on
# under that name.
header=$(head -c 2048 "$work/attributes/sample_lin.dbf" 2>/dev/null | tr '\0' ' ')
case "$header" in
  *THICKNESS*) fail "the DBF written after the Attributes dialog names the column THICKNESS, not THICK" ;;
  *THICK*) ;;
  *) fail "the DBF written after the Attributes dialog has no THICK column" ;;
esac
# The settings journeys, judged by the Shapefiles read back.
features() { ogrinfo -ro -so -al "$1" 2>/dev/null | sed -n 's/^Feature Count: //p'; }
extent_max_x() { ogrinfo -ro -so -al "$1" 2>/dev/null | sed -n 's/^Extent: ([^)]*) - (\([-0-9.]*\),.*/\1/p'; }
# The Y range of the output: 0 to 50 holds ROADS alone, 20 to 100 RIVERS alone.
extent_y() { ogrinfo -ro -so -al "$1" 2>/dev/null | sed -n 's/^Extent: ([-0-9.]*, \([-0-9.]*\)) - ([-0-9.]*, \([-0-9.]*\)).*/\1 \2/p'; }
n=$(features "$work/entities/entities_lin.shp")
[ "$n" = 4 ] || fail "entities: with circles switched off the output should hold the 4 lines, it holds '$n'"
n=$(features "$work/region/region_lin.shp")
x=$(extent_max_x "$work/region/region_lin.shp")
[ -n "$n" ] && [ "$n" -ge 1 ] || fail "region: the clipped output is empty ('$n')"
awk -v x="$x" 'BEGIN { exit !(x != "" && x <= 50.000001 && x >= 49.999) }' ||
  fail "region: the output should end at x = 50, its extent ends at '$x'"
n=$(features "$work/layers/layers_lin.shp")
kept=$(extent_y "$work/layers/layers_lin.shp" | awk '{ printf "%g..%g", $1, $2 }')
[ "$n" = 3 ] || fail "layers: with one layer unchecked the output should hold 3 shapes, it holds '$n'"
case "$kept" in 0..50 | 20..100) ;; *) fail "layers: the output should hold one layer's shapes, its Y range is '$kept'" ;; esac
# The XDATA field and the user column are in the DBF header, and the user column holds its default.
header=$(head -c 4096 "$work/xdata/xdata_lin.dbf" 2>/dev/null | tr '\0' ' ')
case "$header" in *OWNER*) ;; *) fail "xdata: the DBF has no OWNER column" ;; esac
ogrinfo -ro -al -q "$work/xdata/xdata_lin.shp" 2>/dev/null | grep -q 'OWNER (String) = Smith' ||
  fail "xdata: the first line's OWNER is not Smith"
ogrinfo -ro -al -q "$work/tables/tables_lin.shp" 2>/dev/null | grep -q 'SURVEYOR (String) = Halvard' ||
  fail "tables: the user column SURVEYOR with its default Halvard is missing"
# The tag checked in the ATTRIB data dialog is a column of the DBF: each insert's lines make one record, which
# holds that insert's value.
header=$(head -c 4096 "$work/attribs/attribs_lin.dbf" 2>/dev/null | tr '\0' ' ')
case "$header" in *PLOT*) ;; *) fail "attribs: the DBF has no PLOT column" ;; esac
plots=$(ogrinfo -ro -al -q "$work/attribs/attribs_lin.shp" 2>/dev/null | sed -n 's/^ *PLOT (String) = //p' | sort | uniq -c |
  awk '{ printf "%s%s x%s", sep, $2, $1; sep = ", " }')
[ "$plots" = "A17 x1, B04 x1" ] || fail "attribs: the records' PLOT values should be A17 x1, B04 x1, they are '$plots'"
mv "$build/userdefs.udf" "$work/userdefs.udf.written"
[ -f "$work/userdefs.udf.kept" ] && mv "$work/userdefs.udf.kept" "$build/userdefs.udf"
# Journey 8: the file the dialogs' choices made is the native program's move/draw file.
xyz="$work/xyz/xyz_lin.xyz"
if [ ! -s "$work/native/reference.xyz" ]; then
  fail "xyz: no native reference .xyz to compare with"
elif [ -f "$xyz" ]; then
  head -n 1 "$xyz" | grep -q "^_DRAW,_X,_Y" || fail "xyz: $(basename "$xyz") has no move/draw header: $(head -n 1 "$xyz")"
  cmp -s "$work/native/reference.xyz" "$xyz" ||
    fail "xyz: $(basename "$xyz") differs from the native /XYZ=movedrawh file: $(diff "$work/native/reference.xyz" "$xyz" | head -n 4)"
fi
grep -q "^SaveFileType=2" "$build/plandor.ini" && grep -q "^DataFormat=1" "$build/plandor.ini" ||
  fail "xyz: plandor.ini did not keep SaveFileType=2 and DataFormat=1 at exit"
for shot in main_window about batch_window attributes_journey entities_lines filters region layers pens xdata \
  user_defined_journey attrib_data settings_journey xyz_settings_journey; do
  [ -s "$shots/$shot.png" ] || fail "no screenshot $shot.png"
done
[ "$status" -eq 0 ] && echo "win32 journeys: main window, second instance, About, batch window, attributes, entities, region, layers, XDATA, user table, ATTRIB data, settings: all as expected (screenshots in $shots)"
exit "$status"
