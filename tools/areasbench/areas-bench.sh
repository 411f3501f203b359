#!/usr/bin/env bash
# Hosts file, startup and autorun.inf area speed: a hosts file of LINES lines and
# VALUES Run values, each scanned by vnkbench with that area alone against a signature
# database with ROWS rows in each of the tables HOST and STARTUP_N; then an autorun.inf
# in the root of C: with each number of keys of the comma list KEYS, the last key the
# one that makes it infected. Runs in a throw-away copy of the build's Wine prefix, so
# the prefix's own hosts file, Run key and drive root stay as they are. Prints
# vnkbench's own scan time for each run (Wine's start-up left out); a run that takes
# longer than --timeout seconds (default 300) is stopped and shown as such.
#
#   tools/areasbench/areas-bench.sh [--build DIR] [--only hosts|startup|autorun[,...]]
#                                   [--timeout S] [LINES [VALUES [ROWS [KEYS]]]]
#   e.g. tools/areasbench/areas-bench.sh 100000 10000 1000 20000,50000,200000
#        tools/areasbench/areas-bench.sh --only autorun 0 0 0 20000,50000,200000
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build="$src/build"
only=hosts,startup,autorun
limit=300
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --only) only=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    *) break ;;
  esac
done
lines=${1:-100000}
values=${2:-10000}
rows=${3:-1000}
keys=${4:-20000,50000,200000}
wanted() { [[ ",$only," == *",$1,"* ]]; }

bench="$build/tools/vnkbench/vnkbench.exe"
vnkdb="$build/tools/vnkdb/vnkdb.exe"
[ -x "$bench" ] && [ -x "$vnkdb" ] || { echo "build vnkbench and vnkdb in $build first" >&2; exit 1; }

work=$(mktemp -d /tmp/areasbench.XXXXXX)
. "$src/tools/vnkbench/own-prefix.sh"
rm -f "$WINEPREFIX/dosdevices/z:"  # the autorun.inf and file areas must not wander the Linux tree
ln -s / "$WINEPREFIX/dosdevices/z:"  # but the tools and their files are reached through Z:
# The server and what wineboot leaves running must not hold our output pipes open.
"$SERVER" -p </dev/null >/dev/null 2>&1 || true
"$WINE" wineboot </dev/null >/dev/null 2>&1 || true
run() { "$src/cmake/wine-run.sh" "$@"; }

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
run "$vnkdb" build --sql "$(win "$work/sig.sql")" --out "$(win "$work/bench.db")" >/dev/null

# The hosts file: mostly unlisted pairs, a comment every 50th line, a listed host
# name every 1000th line.
hosts="$WINEPREFIX/drive_c/windows/system32/drivers/etc/hosts"
wanted hosts && awk -v n="$lines" -v r="$rows" 'BEGIN {
  for (i = 0; i < n; i++) {
    if (i % 50 == 0) print "# block " i "\r";
    else if (i % 1000 == 1) print "0.0.0.0 listed" (3 * (i % int(r / 3))) ".invalid\r";
    else print "10." int(i / 65536) "." int(i / 256) % 256 "." i % 256 " host" i ".example\r";
  }
}' > "$hosts"

# The Run values: VALUES values in HKCU\...\Run, every 1000th a listed program.
wanted startup && {
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n'
  awk -v n="$values" 'BEGIN {
    for (i = 0; i < n; i++) {
      if (i % 1000 == 0) printf "\"Bench%dx\"=\"C:\\\\Programs\\\\bench%d.exe -q\"\r\n", i / 1000, i / 1000;
      else printf "\"Value%d\"=\"\\\"C:\\\\Program Files\\\\App%d\\\\app.exe\\\" /start\"\r\n", i, i;
    }
  }'
} > "$work/run.reg"
wanted startup && run regedit /s "$(win "$work/run.reg")" >/dev/null

empty="$work/empty"; mkdir -p "$empty" "$work/data"
# One scan with the area alone: its last line (the time) and the number of items.
scan() {
  local out
  if ! out=$(timeout "$limit" "$src/cmake/wine-run.sh" "$bench" scan --db "$(win "$work/bench.db")" \
             --path "$(win "$empty")" --data-folder "$(win "$work/data")" --areas "$1"); then
    # The Windows process outlives the killed starter: end it with the server.
    "$SERVER" -k 2>/dev/null || true
    "$SERVER" -p </dev/null >/dev/null 2>&1 || true
    echo "stopped after ${limit} s"
    return
  fi
  echo "$(tail -n 1 <<<"$out") found=$(grep -c '^FOUND' <<<"$out" || true)"
}
if wanted hosts; then echo "ScanHosts: $(scan ScanHosts) (hosts lines $lines, rows $rows)"; fi
if wanted startup; then echo "ScanStartup: $(scan ScanStartup) (Run values $values, rows $rows)"; fi

# autorun.inf: KEYS plain keys of about ten bytes each, the last one a shell command.
if wanted autorun; then
  for n in ${keys//,/ }; do
    awk -v n="$n" 'BEGIN {
      print "[autorun]\r";
      for (i = 1; i < n; i++) print "k" i "=x\r";
      print "shell\\open\\command=evil.exe\r";
    }' > "$WINEPREFIX/drive_c/autorun.inf"
    echo "ScanAutorunInf: $(scan ScanAutorunInf) (keys $n, bytes $(stat -c %s "$WINEPREFIX/drive_c/autorun.inf"))"
  done
  rm -f "$WINEPREFIX/drive_c/autorun.inf"
fi
