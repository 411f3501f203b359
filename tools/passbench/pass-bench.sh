#!/usr/bin/env bash
# pass-bench.sh [--program EXE] [--items N] [--size BYTES]: the solve and undo passes of
# N file items (5,000 by default) by the real program (vnkpassbench, see
# tools/passbench/Main.cpp) in a Wine prefix of its own, copied from the build's.
# --program runs another build's Varnokel.exe (a Unix path) for a before-and-after.
#   VNK_BUILD_DIR   the build tree (default: build beside the sources)
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${VNK_BUILD_DIR:-$src/build}" && pwd)
program="$build/app/Varnokel.exe"
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
work=$(mktemp -d "${TMPDIR:-/tmp}/vnkpassbench.XXXXXX")
# shellcheck source=../vnkbench/own-prefix.sh
source "$src/tools/vnkbench/own-prefix.sh"
"$SERVER" -p </dev/null >/dev/null 2>&1
"$WINE" wineboot </dev/null >/dev/null 2>&1 || true
"$WINE" "$build/tools/passbench/vnkpassbench.exe" --program "$(win "$program")" \
  --vnkdb "$(win "$build/tools/vnkdb/vnkdb.exe")" --schema "$(win "$src/data/signatures.sql")" \
  "${args[@]}" </dev/null 2>&1 | tr -d '\r'
exit "${PIPESTATUS[0]}"
