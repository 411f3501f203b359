#!/usr/bin/env bash
# wine-prefix.sh up|down PREFIX
#   up:   creates the prefix once (graphics driver "null", so windows work without a
#         display) and starts a persistent wineserver for the test run;
#   down: stops that wineserver.
set -euo pipefail
action=$1
export WINEPREFIX=$(mkdir -p "$2" && cd "$2" && pwd)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64;        [ -x "$WINE" ] || WINE=$(command -v wine64)
SERVER=/usr/lib/wine/wineserver;  [ -x "$SERVER" ] || SERVER=$(command -v wineserver)
case "$action" in
  up)
    # Bump when the prefix set-up below changes, so existing prefixes are redone.
    version=2
    if [ "$(cat "$WINEPREFIX/.vnk-ready" 2>/dev/null)" != "$version" ]; then
      "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || true
      "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
      "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
      "$SERVER" -w
      echo "$version" > "$WINEPREFIX/.vnk-ready"
    fi
    # The server and the processes wineboot leaves running must not hold ctest's
    # output pipe open, or ctest waits for them forever.
    "$SERVER" -p </dev/null >/dev/null 2>&1 || true  # one may already run
    "$WINE" wineboot </dev/null >/dev/null 2>&1 || true
    ;;
  down)
    "$SERVER" -k 2>/dev/null || true
    ;;
esac
