#!/usr/bin/env bash
# Saves a PNG picture of every page of the scanner window and of its dialogs, so the
# window can be looked at without running it:
#
#   tools/screenshots/screenshots.sh [OUTPUT_FOLDER]     (default build/screenshots)
#
# Runs vnkshots under Wine's X11 driver on a virtual display of its own (Xvfb) in a
# prefix of its own (build/shots-prefix), and takes each picture with ImageMagick's
# `import` (a program cannot take pictures of itself under Wine).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
out=$(mkdir -p "${1:-build/screenshots}" && cd "${1:-build/screenshots}" && pwd)
source scripts/jobs.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs" --target vnkshots sample_database >/dev/null

export WINEPREFIX="$root/build/shots-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64;        [ -x "$WINE" ] || WINE=$(command -v wine64)
SERVER=/usr/lib/wine/wineserver;  [ -x "$SERVER" ] || SERVER=$(command -v wineserver)

number=${VNK_SHOTS_DISPLAY:-78}
export DISPLAY=:$number
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done

cmake/wine-prefix.sh make "$WINEPREFIX" x11

rm -f "$out"/*.ready "$out"/*.done
# The about box shows the version and holder of the scanner's core.dll.
cp "$root/build/app/core.dll" "$root/build/tools/screenshots/core.dll"
"$WINE" "$root/build/tools/screenshots/vnkshots.exe" "Z:${out//\//\\}" "Z:${root//\//\\}\\build\\data\\database.db" \
  "Z:${root//\//\\}\\tests\\fixtures\\signatures" "Z:${root//\//\\}\\data\\descs_1033.ini" &
tool=$!
while kill -0 "$tool" 2>/dev/null; do
  for ready in "$out"/*.ready; do
    [ -e "$ready" ] || continue
    name=$(basename "$ready" .ready)
    import -window root -crop "$(cat "$ready")" +repage "$out/$name.png"
    rm -f "$ready"
    touch "$out/$name.done"
    echo "$out/$name.png"
  done
  sleep 0.2
done
wait "$tool"
rm -f "$out"/*.done
"$SERVER" -k 2>/dev/null || true
