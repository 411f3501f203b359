#!/usr/bin/env bash
# Builds the programs, their files and the developer tools (CMake target "programs"),
# installs them into a Wine prefix of their own (build/run-prefix, or VNK_RUN_PREFIX;
# see scripts/install-into-prefix.sh), registers and starts the scheduler service there
# as the installer does on Windows, and starts the scanner. Without a display it starts
# a virtual one (Xvfb) for as long as the scanner runs and says how to look at it.
# Arguments go to the scanner (for example -scan_schedule). VNK_JOBS sets the parallel
# build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh
source scripts/jobs.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs" --target programs

prefix=${VNK_RUN_PREFIX:-$root/build/run-prefix}
mkdir -p "$prefix"
export WINEPREFIX=$(cd "$prefix" && pwd) WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64;        [ -x "$WINE" ] || WINE=$(command -v wine64)
SERVER=/usr/lib/wine/wineserver;  [ -x "$SERVER" ] || SERVER=$(command -v wineserver)

# The runs of the prefix, one file each (named by the script's process, holding the
# display its programs draw on), changed under one lock. The Wine programs of the prefix
# (the scanner, the desktop, the services) outlive a closed scanner by a few seconds and
# may serve the next run's scanner, so a run draws on the display of a run still alive,
# and the run that started a display takes it down only once no other live run uses it.
runs="$WINEPREFIX/.vnk-runs"
mkdir -p "$runs"
# Closing the lock's file lets go of it; no program started meanwhile may inherit it.
lock() { exec 9>"$runs/lock" && flock 9; }
unlock() { exec 9>&-; }
xvfb=""
trap 'rm -f "$runs/$$"; [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true' EXIT
# other_displays: the displays of the other live runs, one a line.
other_displays() {
  local file pid
  for file in "$runs"/*; do
    pid=${file##*/}
    [[ "$pid" =~ ^[0-9]+$ ]] && [ "$pid" != $$ ] || continue
    if kill -0 "$pid" 2>/dev/null; then cat "$file"; else rm -f "$file"; fi
  done
}

lock
if [ -z "${DISPLAY:-}" ]; then
  DISPLAY=$(other_displays | head -n 1)
  if [ -z "$DISPLAY" ]; then
    # A display of its own: the first number from VNK_DISPLAY (77) on that no X server
    # holds; it is this run's once the display's lock names its Xvfb.
    number=${VNK_DISPLAY:-77}
    for _ in $(seq 100); do
      if [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; then
        Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 9>&- &
        xvfb=$!
        for _ in $(seq 50); do
          [ -S "/tmp/.X11-unix/X$number" ] && [ "$(tr -d ' ' <"/tmp/.X$number-lock" 2>/dev/null)" = "$xvfb" ] && break 2
          kill -0 "$xvfb" 2>/dev/null || break
          sleep 0.1
        done
        kill "$xvfb" 2>/dev/null || true
        xvfb=""
      fi
      number=$((number + 1))
    done
    [ -n "$xvfb" ] || { echo "run: no free display from :${VNK_DISPLAY:-77} on for Xvfb" >&2; exit 1; }
    DISPLAY=:$number
  fi
  export DISPLAY
  echo "No display: the scanner runs on the virtual display $DISPLAY."
  echo "Look at it with: DISPLAY=$DISPLAY import -window root shot.png"
fi
echo "$DISPLAY" >"$runs/$$"
unlock

[ -f "$WINEPREFIX/.vnk-ready" ] || echo "Making the Wine prefix $WINEPREFIX (once)..."
cmake/wine-prefix.sh make "$WINEPREFIX" x11
scripts/install-into-prefix.sh build "$WINEPREFIX"
# The prefix has no drive for the work tree; Wine starts in a folder it can name.
cd "$WINEPREFIX/drive_c"
# The scheduler service, registered and started as VarnokelInstaller.exe does on
# Windows, so the schedule pages work here too.
"$WINE" 'C:\Program Files\Varnokel\VarnokelInstaller.exe' </dev/null >/dev/null 2>&1 ||
  echo "run: the scheduler service could not be installed (VarnokelInstaller.exe exit code $?); schedules will not run" >&2
status=0
"$WINE" 'C:\Program Files\Varnokel\Varnokel.exe' "$@" || status=$?
# Wine's own processes of the prefix end a few seconds after its last program; the
# display they draw on goes after them, or they complain of its loss. It stays while
# another run uses it; after VNK_RUN_GRACE seconds (15) with none, processes still left
# are not waited for. The scheduler service is one of Wine's processes of the prefix: it
# ends with them, and the next start of the scanner starts it again.
if [ -n "$xvfb" ]; then
  while :; do
    timeout "${VNK_RUN_GRACE:-15}" "$SERVER" -w || true
    lock
    other_displays | grep -qxF "$DISPLAY" || break
    unlock
    sleep 0.5
  done
fi
exit "$status"
