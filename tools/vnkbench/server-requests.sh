#!/usr/bin/env bash
# Which Wine server requests a file scan makes per file. Under Wine every open, close and
# wait on a kernel object is a round trip to one single-threaded server process, so the
# requests per file bound how fast small files can go. Makes a tree of COUNT files of
# 4 KiB in folders of 100, runs `vnkbench scan` over it under a server started with
# request tracing, and prints the requests the scanner's threads made from the first
# file open on, per file, most frequent first.
#
#   tools/vnkbench/server-requests.sh [--build DIR] [COUNT]     default COUNT: 2000
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build="$src/build"
if [ "${1:-}" = --build ]; then build=$(cd "$2" && pwd); shift 2; fi
count=${1:-2000}

bench="$build/tools/vnkbench/vnkbench.exe"
vnkdb="$build/tools/vnkdb/vnkdb.exe"
[ -x "$bench" ] && [ -x "$vnkdb" ] || { echo "build vnkbench and vnkdb in $build first" >&2; exit 1; }

work=$(mktemp -d /tmp/vnkrequests.XXXXXX)
. "$here/own-prefix.sh"
. "$here/signatures.sh"

for ((i = 0; i < count; i++)); do
  dir="$work/tree/d$((i / 100))"; mkdir -p "$dir"
  head -c 4096 /dev/urandom > "$dir/f$i.bin"
done
signature_sql > "$work/sig.sql"
mkdir -p "$work/data"
"$SERVER" -p; "$WINE" wineboot </dev/null >/dev/null 2>&1 || true
"$WINE" "$vnkdb" build --sql "$(win "$work/sig.sql")" --out "$(win "$work/sig.db")" >/dev/null
"$SERVER" -k; "$SERVER" -w

# A server in the foreground that writes every request it serves.
"$SERVER" -f -d1 2> "$work/requests" &
sleep 1  # its socket must be there, or Wine starts a server of its own
"$WINE" "$bench" scan --db "$(win "$work/sig.db")" --path "$(win "$work/tree")" --data-folder "$(win "$work/data")" \
  > "$work/out" 2>&1
tr -d '\r' < "$work/out" | grep '^files='
"$SERVER" -k; wait || true

# Requests are lines "TID: name( ... )", replies "TID: name() = ...". The scanner's
# threads: the one that opens the signature database and those it and they start.
# Counted from the first open of a file of the tree on.
awk -v n="$count" -v db="sig.db" -v tree="$work/tree/d" '
  { tid = substr($1, 1, length($1) - 1) }
  !main && index($0, "create_file(") && index($0, db) { main = tid; ours[tid] = 1 }
  (tid in ours) && /new_thread\(\) = 0/ { match($0, /tid=[0-9a-f]+/); ours[substr($0, RSTART + 4, RLENGTH - 4)] = 1 }
  !counting && (tid in ours) && index($0, "create_file(") && index($0, tree) { counting = 1 }
  counting && (tid in ours) && $2 ~ /^[a-z_]+\($/ && $3 != ")" { sub(/\(/, "", $2); c[$2]++ }
  END {
    if (!counting) { print "no file of the tree was opened" > "/dev/stderr"; exit 1 }
    for (k in c) printf "%8.2f  %s\n", c[k] / n, k
  }' "$work/requests" | sort -rn | head -15
