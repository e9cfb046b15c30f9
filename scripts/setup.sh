#!/usr/bin/env bash
# Installs what Plandor needs to build and test on Debian 12, when it is missing.
# Idempotent and quiet when everything is already there.
set -eu
pkgs="cmake g++ make pkg-config libshp-dev libproj-dev proj-bin libzip-dev libgtest-dev libgmock-dev libbenchmark-dev
      clang libclang-rt-14-dev wine64 wine64-tools libwine-dev xvfb xauth xdotool imagemagick fp-utils gdal-bin
      hershey-fonts-data
      librecad-data openscad-testing-data assimp-testmodels z88-data"
# The last line: real drawings (DXF, and DWG with DXF twins) that the reader's tests go through; those
# tests skip when the packages are absent.
# Wine: wine64 brings the loader (/usr/lib/wine/wine64, no `wine` command), wine64-tools wineg++ and wrc
# (/usr/lib/wine/, /usr/bin/*-stable), libwine-dev the Windows headers and import libraries; winelib
# programs are plain ELF builds, so winegcc needs no -mno-cygwin and no MinGW. xdotool and imagemagick
# drive the Windows program's journeys and take its screenshots; fp-utils brings chmcmd, which compiles the
# user's guide (docs/help) into plandor.chm. hershey-fonts-data: the
# stroke fonts the build turns into the program's default shape fonts.
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "setup: installing$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
