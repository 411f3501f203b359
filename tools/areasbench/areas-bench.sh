#!/usr/bin/env bash
# Hosts file and startup area speed: a hosts file of LINES lines and VALUES Run
# values, each scanned by vnkbench with that area alone against a signature database
# with ROWS rows in each of the tables HOST and STARTUP_N. Runs in a throw-away copy
# of the build's Wine prefix, so the prefix's own hosts file and Run key stay as they
# are. Prints vnkbench's own scan time for each area (Wine's start-up left out).
#
#   tools/areasbench/areas-bench.sh [--build DIR] [LINES [VALUES [ROWS]]]
#   e.g. tools/areasbench/areas-bench.sh 100000 10000 1000
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build="$src/build"
if [ "${1:-}" = "--build" ]; then build=$(cd "$2" && pwd); shift 2; fi
lines=${1:-100000}
values=${2:-10000}
rows=${3:-1000}

bench="$build/tools/vnkbench/vnkbench.exe"
vnkdb="$build/tools/vnkdb/vnkdb.exe"
[ -x "$bench" ] && [ -x "$vnkdb" ] || { echo "build vnkbench and vnkdb in $build first" >&2; exit 1; }
[ -d "$build/wineprefix/drive_c" ] || { echo "no Wine prefix in $build (run its tests once)" >&2; exit 1; }

work=$(mktemp -d /tmp/areasbench.XXXXXX)
export WINEPREFIX="$work/prefix"
SERVER=/usr/lib/wine/wineserver; [ -x "$SERVER" ] || SERVER=$(command -v wineserver)
trap '"$SERVER" -k 2>/dev/null || true; rm -rf "$work"' EXIT
cp -a "$build/wineprefix" "$WINEPREFIX"
rm -f "$WINEPREFIX/dosdevices/z:"  # the autorun.inf and file areas must not wander the Linux tree
ln -s / "$WINEPREFIX/dosdevices/z:"  # but the tools and their files are reached through Z:
# The server and what wineboot leaves running must not hold our output pipes open.
"$SERVER" -p </dev/null >/dev/null 2>&1 || true
WINE=/usr/lib/wine/wine64; [ -x "$WINE" ] || WINE=$(command -v wine64)
"$WINE" wineboot </dev/null >/dev/null 2>&1 || true
run() { "$src/cmake/wine-run.sh" "$@"; }
winpath() { echo "Z:$1" | tr / '\\'; }

# Signatures: the rows never match the generated lines except every 1000th line.
{
  cat "$src/data/signatures.sql"
  echo "INSERT INTO SPYWARE_NAME_CATEGORY VALUES (900001, 'Bench.Hosts', 'Trojan', 2);"
  echo "BEGIN;"
  for ((i = 0; i < rows; i++)); do
    case $((i % 3)) in
      0) echo "INSERT INTO HOST VALUES ('', 'listed$i.invalid', 900001);" ;;
      1) echo "INSERT INTO HOST VALUES ('10.99.$((i / 250)).$((i % 250))', '', 900001);" ;;
      2) echo "INSERT INTO HOST VALUES ('10.98.$((i / 250)).$((i % 250))', 'pair$i.invalid', 900001);" ;;
    esac
    echo "INSERT INTO STARTUP_N VALUES ('Bench$i*', 'bench$i.exe', 'Bench program $i');"
  done
  echo "COMMIT;"
} > "$work/sig.sql"
run "$vnkdb" build --sql "$(winpath "$work/sig.sql")" --out "$(winpath "$work/bench.db")" >/dev/null

# The hosts file: mostly unlisted pairs, a comment every 50th line, a listed host
# name every 1000th line.
hosts="$WINEPREFIX/drive_c/windows/system32/drivers/etc/hosts"
awk -v n="$lines" -v r="$rows" 'BEGIN {
  for (i = 0; i < n; i++) {
    if (i % 50 == 0) print "# block " i "\r";
    else if (i % 1000 == 1) print "0.0.0.0 listed" (3 * (i % int(r / 3))) ".invalid\r";
    else print "10." int(i / 65536) "." int(i / 256) % 256 "." i % 256 " host" i ".example\r";
  }
}' > "$hosts"

# The Run values: VALUES values in HKCU\...\Run, every 1000th a listed program.
{
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n'
  awk -v n="$values" 'BEGIN {
    for (i = 0; i < n; i++) {
      if (i % 1000 == 0) printf "\"Bench%dx\"=\"C:\\\\Programs\\\\bench%d.exe -q\"\r\n", i / 1000, i / 1000;
      else printf "\"Value%d\"=\"\\\"C:\\\\Program Files\\\\App%d\\\\app.exe\\\" /start\"\r\n", i, i;
    }
  }'
} > "$work/run.reg"
run regedit /s "$(winpath "$work/run.reg")" >/dev/null

empty="$work/empty"; mkdir -p "$empty" "$work/data"
for area in ScanHosts ScanStartup; do
  out=$(run "$bench" scan --db "$(winpath "$work/bench.db")" --path "$(winpath "$empty")" \
        --data-folder "$(winpath "$work/data")" --areas "$area")
  found=$(grep -c '^FOUND' <<<"$out" || true)
  echo "$area: $(tail -n 1 <<<"$out") found=$found (hosts lines $lines, Run values $values, rows $rows)"
done
