#!/usr/bin/env bash
# wine-prefix.sh make PREFIX [null|x11] | up PREFIX | down PREFIX
#   make: creates the prefix once (again when the set-up below changes): Wine's own
#         fonts in C:\windows\Fonts, and the graphics driver "null" (windows work
#         without a display; the default) or Wine's X11 driver on a display without a
#         window manager;
#   up:   make with "null", then starts a persistent wineserver for the test run;
#   down: stops that wineserver.
set -euo pipefail
action=$1
export WINEPREFIX=$(mkdir -p "$2" && cd "$2" && pwd)
driver=${3:-null}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64;        [ -x "$WINE" ] || WINE=$(command -v wine64)
SERVER=/usr/lib/wine/wineserver;  [ -x "$SERVER" ] || SERVER=$(command -v wineserver)

make_prefix() {
  # Bump when the set-up below changes, so existing prefixes are redone.
  local version="3 $driver"
  [ "$(cat "$WINEPREFIX/.vnk-ready" 2>/dev/null)" = "$version" ] && return 0
  "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || true
  # Debian's Wine looks for its own fonts (package fonts-wine: Tahoma, and Marlett
  # for the title-bar buttons) under a path with ".." in it and never finds them;
  # it does find fonts in C:\windows\Fonts, as Windows keeps them.
  if compgen -G "/usr/share/wine/fonts/*" >/dev/null; then
    ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  else
    echo "wine-prefix: Wine's own fonts are missing (package fonts-wine, scripts/setup.sh installs it)" >&2
  fi
  if [ "$driver" = null ]; then
    "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  fi
  # No window manager runs: Wine draws the frames itself, and each exit is quick.
  "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  "$SERVER" -w
  echo "$version" > "$WINEPREFIX/.vnk-ready"
}

case "$action" in
  make)
    make_prefix
    ;;
  up)
    make_prefix
    # The server and the processes wineboot leaves running must not hold ctest's
    # output pipe open, or ctest waits for them forever.
    "$SERVER" -p </dev/null >/dev/null 2>&1 || true  # one may already run
    "$WINE" wineboot </dev/null >/dev/null 2>&1 || true
    ;;
  down)
    "$SERVER" -k 2>/dev/null || true
    ;;
esac
