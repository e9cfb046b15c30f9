#!/usr/bin/env bash
# Installs what is missing, builds the native program and converts the shipped sample drawing
# (examples/sample.dxf: roads, buildings, a parcel, survey points, trees with attributes, labels and a pond
# hatch) into Shapefiles of every kind in sample-output/ (or the folder given), then lists what was written.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/sample-output"}
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target plandor -j"${PLANDOR_JOBS:-$(nproc)}" >/dev/null
mkdir -p "$out"
cp "$root/examples/sample.dxf" "$out/sample.dxf"
cd "$out"
# Points (with the trees' ATTRIB values), lines, polygons, text points and exploded text.
"$root/build/plandor" /SHP=allt /SHP=textx /AA sample.dxf
echo
for shp in sample_*.shp; do
  if command -v ogrinfo >/dev/null 2>&1; then
    printf '%-18s %s\n' "$shp" "$(ogrinfo -so -al "$shp" | grep -E '^(Geometry|Feature Count)' | tr '\n' ' ')"
  else
    printf '%s\n' "$shp"
  fi
done
