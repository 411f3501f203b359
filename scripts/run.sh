#!/usr/bin/env bash
# Builds the programs, their files and the developer tools (CMake target "programs"),
# installs them into a Wine prefix of their own (build/run-prefix, see
# scripts/install-into-prefix.sh) and starts the scanner there. Without a display it
# starts a virtual one (Xvfb) for as long as the scanner runs and says how to look at
# it. Arguments go to the scanner (for example -scan_schedule). VNK_JOBS sets the
# parallel build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh
source scripts/jobs.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs" --target programs

export WINEPREFIX="$root/build/run-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64;        [ -x "$WINE" ] || WINE=$(command -v wine64)
SERVER=/usr/lib/wine/wineserver;  [ -x "$SERVER" ] || SERVER=$(command -v wineserver)

if [ -z "${DISPLAY:-}" ]; then
  number=${VNK_DISPLAY:-77}
  display=:$number
  if [ ! -S "/tmp/.X11-unix/X$number" ]; then
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    # Only the display started here ends with the scanner.
    trap 'kill "$xvfb" 2>/dev/null || true' EXIT
    for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
  fi
  export DISPLAY=$display
  echo "No display: the scanner runs on the virtual display $display."
  echo "Look at it with: DISPLAY=$display import -window root shot.png"
fi

[ -f "$WINEPREFIX/.vnk-ready" ] || echo "Making the Wine prefix $WINEPREFIX (once)..."
cmake/wine-prefix.sh make "$WINEPREFIX" x11
scripts/install-into-prefix.sh build "$WINEPREFIX"
# The prefix has no drive for the work tree; Wine starts in a folder it can name.
cd "$WINEPREFIX/drive_c"
status=0
"$WINE" 'C:\Program Files\Varnokel\Varnokel.exe' "$@" || status=$?
# Wine's own processes of the prefix end a few seconds after the last program; the
# display they draw on goes after them (the trap), or they complain of its loss.
if [ -n "${xvfb:-}" ]; then timeout 15 "$SERVER" -w || true; fi
exit "$status"
