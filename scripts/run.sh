#!/usr/bin/env bash
# Builds what the scanner needs and starts it under Wine, with the sample signature
# database in its data folder, in a Wine prefix of its own (build/run-prefix). Without
# a display it starts a virtual one (Xvfb) and says how to look at it. Arguments go
# to the scanner (for example -scan_schedule).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$(nproc)" --target Varnokel sample_database

export WINEPREFIX="$root/build/run-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64;        [ -x "$WINE" ] || WINE=$(command -v wine64)
SERVER=/usr/lib/wine/wineserver;  [ -x "$SERVER" ] || SERVER=$(command -v wineserver)

if [ -z "${DISPLAY:-}" ]; then
  number=${VNK_DISPLAY:-77}
  display=:$number
  if [ ! -S "/tmp/.X11-unix/X$number" ]; then
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
  fi
  export DISPLAY=$display
  echo "No display: the scanner runs on the virtual display $display."
  echo "Look at it with: DISPLAY=$display import -window root shot.png"
fi

if [ ! -f "$WINEPREFIX/.vnk-run-ready" ]; then
  echo "Making the Wine prefix $WINEPREFIX (once)..."
  "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || true
  # No window manager on a virtual display: Wine draws the frames itself.
  "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  "$SERVER" -w
  touch "$WINEPREFIX/.vnk-run-ready"
fi

data="$WINEPREFIX/drive_c/users/Public/Documents/Varnokel"
mkdir -p "$data"
if [ ! -f "$data/database.db" ] || [ "$root/build/data/database.db" -nt "$data/database.db" ]; then
  cp "$root/build/data/database.db" "$data/database.db"
fi
# A new data folder gets scan settings that walk the harmless sample files the sample
# database knows, so "Scan your computer" finds something at once; the update reminder
# counts from today (a day number as the settings store dates).
if [ ! -f "$data/options.ini" ]; then
  fixtures="Z:${root//\//\\}\\tests\\fixtures\\signatures\\"
  today=$(( $(date +%s) / 86400 + 25569 ))
  printf '[Options]\r\nFirstRun=0\r\nLastRemind=%s\r\nScanMode=2\r\nScanRegion=3\r\nScanIncludePathesCount=1\r\nScanIncludePath0=%s\r\n' \
    "$today" "$fixtures" > "$data/options.ini"
fi
# The threat descriptions of the details page are read from the data folder.
cp -n "$root/data/descs_1033.ini" "$data/" 2>/dev/null || true
exec "$WINE" "$root/build/app/Varnokel.exe" "$@"
