#!/usr/bin/env bash
# Takes docs/screenshot-windows.png: the Windows window after a demo run, under Wine on a virtual
# X display. Needs the windows build (cmake --preset windows && cmake --build --preset windows)
# and xvfb, xdotool, x11-utils and imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot-windows.png}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cat >"$scratch/shot.sh" <<'INNER'
set -eu
# A small, plain environment, as a user's desktop would show in the environment list.
wine=/usr/lib/wine/wine64
"$wine" explorer /desktop=brimvale,1060x720 "$EXE" --demo >/dev/null 2>&1 &
for _ in $(seq 60); do
  id=$(xdotool search --name "Orvane Data Connection Test" 2>/dev/null | head -1) || true
  [ -n "$id" ] && break
  sleep 0.5
done
sleep 2
xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
xdotool key --window "$id" alt+s   # Start Test, through its access key
sleep 8
# The window with its frame, as Wine draws it on its desktop.
size=$(xwininfo -id "$id" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
import -window root -crop "${size}+0+0" +repage "$OUT"
wineserver -k || true
INNER
env -i PATH=/usr/bin:/bin HOME="$HOME" LANG=C.UTF-8 USER=user USERNAME=user \
  WINEPREFIX="$scratch/prefix" WINEDEBUG=-all EXE="$PWD/build/windows/bin/brimvale.exe" \
  OUT="$PWD/$out" xvfb-run -a -s "-screen 0 1280x1024x24" bash "$scratch/shot.sh"
echo "$out"
