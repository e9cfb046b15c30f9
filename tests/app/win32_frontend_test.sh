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
. "$root/tests/app/win32_dialog_test.sh"
# The compiled guide goes into the program folder, where the help looks for it.
run_dialog_test_program "win32 front end tests" "$build/plandor_win32_tests.exe.so" "$build/win32_frontend_home" "$build/plandor.chm"
check_dialog_controls "win32 front end tests" <<'LIST'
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
[ "$status" -eq 0 ] && echo "win32 front end tests: the templates' controls match their documented ids, classes and captions"
exit "$status"
