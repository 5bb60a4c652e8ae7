#!/bin/sh
# Runs a Windows program of this build under Wine: the emulator CMake and CTest start the .exe
# files with (gtest discovery, tests, tools).
#
#   wine-run.sh PROGRAM.exe [ARG...]
#   wine-run.sh --new-prefix BUILD_DIR [NAME]   make BUILD_DIR/NAME (default wineprefix) afresh
#                                                (a CTest fixture)
#
# The prefix is the caller's WINEPREFIX, else BUILD_DIR/wineprefix of the build the program
# belongs to (PROGRAM is BUILD_DIR/bin/NAME.exe), so a build never touches ~/.wine. Wine's own
# messages are off. Debian has no wine64 on PATH: the 64-bit loader is in /usr/lib/wine.
set -eu
wine=${BRIMVALE_WINE:-/usr/lib/wine/wine64}
export WINEDEBUG=${WINEDEBUG:--all}

if [ "${1:-}" = "--new-prefix" ]; then
  mkdir -p "$2"
  export WINEPREFIX="$(cd "$2" && pwd)/${3:-wineprefix}"
  # A server left from an earlier run would keep the old prefix's registry in memory.
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  # wineboot reports the missing 32-bit loader; the 64-bit prefix is complete without it.
  "$wine" wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  test -f "$WINEPREFIX/system.reg"
  exit 0
fi

if [ -z "${WINEPREFIX:-}" ]; then
  bin_dir=$(cd "$(dirname "$1")" && pwd)
  export WINEPREFIX="$(dirname "$bin_dir")/wineprefix"
  mkdir -p "$WINEPREFIX"
fi
exec "$wine" "$@"
