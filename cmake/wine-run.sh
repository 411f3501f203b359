#!/usr/bin/env bash
# Runs one Windows program under Wine for ctest: the build tree's own prefix,
# no Wine debug chatter, CR stripped from the output, the program's exit code kept.
set -o pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX="${WINEPREFIX:-$(cd "${VNK_BUILD_DIR:-.}" && pwd)/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=$(command -v wine64 || command -v wine)
"$WINE" "$@" 2>&1 | tr -d '\r'
