# Sourced by the benchmark scripts: a copy of the build's Wine prefix in $work, whose
# server is started and stopped by the script (pinned, traced) without disturbing tests
# that run in the build's prefix. Needs $src, $build and $work; sets WINE, SERVER and
# win (a Unix path as Wine sees it), and removes $work on exit.
[ -f "$build/wineprefix/.vnk-ready" ] || "$src/cmake/wine-prefix.sh" up "$build/wineprefix"
cp -a "$build/wineprefix" "$work/prefix"
"$src/cmake/wine-prefix.sh" seal "$work/prefix"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64;        [ -x "$WINE" ] || WINE=$(command -v wine64)
SERVER=/usr/lib/wine/wineserver;  [ -x "$SERVER" ] || SERVER=$(command -v wineserver)
trap '"$SERVER" -k 2>/dev/null || true; rm -rf "$work"' EXIT
win() { echo "Z:${1//\//\\}"; }
