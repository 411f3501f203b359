# Sourced by the benchmark scripts: a copy of the build's Wine prefix in $work, whose
# server is started and stopped by the script (pinned, traced) without disturbing tests
# that run in the build's prefix. Needs $src, $build and $work; sets WINE, SERVER and
# win (a Unix path as Wine sees it), and removes $work on exit.
[ -f "$build/wineprefix/.vnk-ready" ] || "$src/cmake/wine-prefix.sh" up "$build/wineprefix"
# Without the users' temporary files, which the tests running in the build's prefix
# make and delete meanwhile (a copy that meets one gone half way fails); a file that
# changes while it is read is no failure either (tar's exit code 1).
mkdir -p "$work/prefix"
{ tar -C "$build/wineprefix" --exclude='./drive_c/users/*/Temp/*' --warning=no-file-changed \
    --warning=no-file-removed -cf - . || [ $? -eq 1 ]; } | tar -C "$work/prefix" -xf -
"$src/cmake/wine-prefix.sh" seal "$work/prefix"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64;        [ -x "$WINE" ] || WINE=$(command -v wine64)
SERVER=/usr/lib/wine/wineserver;  [ -x "$SERVER" ] || SERVER=$(command -v wineserver)
trap '"$SERVER" -k 2>/dev/null || true; rm -rf "$work"' EXIT
win() { echo "Z:${1//\//\\}"; }
