#!/usr/bin/env bash
# The whole file scan process against md5sum on the same warm trees, on all cores and
# pinned to a few. Two trees: "mixed" (300 files of 2 MiB and 3000 of 4 KiB, mixed in
# folders of 100) and "small" (SMALL files of 4 KiB). A signature database of 20,000
# unrelated digests plus the digest of one file of each tree, so each scan finds one.
#
# For each CPU set (all cores, then each --pin LIST) the Wine server is started on that
# set too (every file open goes through it), then ROUNDS rounds of md5sum and vnkbench
# in turns, each a whole process (for vnkbench: Wine's start included). Medians are
# printed: md5sum, vnkbench's wall time, its own scan time, md5sum/wall (above 1: the
# scan is faster), and vnkbench's peak working set. --also EXE adds another vnkbench
# build (an older one, to compare) to each round, shown in rows of its own.
#
#   tools/vnkbench/versus-md5sum.sh [--build DIR] [--rounds N] [--small N] [--pin LIST ...]
#                                   [--also EXE ...]
#   default: --rounds 5 --small 20000 --pin 0,1
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build="$src/build"
rounds=5
small=20000
pins=()
also=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --small) small=$2; shift 2 ;;
    --pin) pins+=("$2"); shift 2 ;;
    --also) also+=("$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"); shift 2 ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
  esac
done
[ ${#pins[@]} -gt 0 ] || pins=(0,1)

bench="$build/tools/vnkbench/vnkbench.exe"
vnkdb="$build/tools/vnkdb/vnkdb.exe"
[ -x "$bench" ] && [ -x "$vnkdb" ] || { echo "build vnkbench and vnkdb in $build first" >&2; exit 1; }

# The trees live in memory (/dev/shm) where there is one: a "warm" tree on disk does not
# stay warm on a machine that reclaims idle page cache, and both programs would then
# time the disk now and then instead of themselves.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then work=$(mktemp -d /dev/shm/vnkversus.XXXXXX); else work=$(mktemp -d /tmp/vnkversus.XXXXXX); fi
. "$here/own-prefix.sh"
. "$here/signatures.sh"

# The trees.
mkdir -p "$work/mixed" "$work/small"
for ((i = 0; i < 3300; i++)); do
  dir="$work/mixed/d$((i / 100))"; mkdir -p "$dir"
  if (( i % 11 == 0 )); then size=2097152; else size=4096; fi
  head -c $size /dev/urandom > "$dir/f$i.bin"
done
for ((i = 0; i < small; i++)); do
  dir="$work/small/d$((i / 100))"; mkdir -p "$dir"
  head -c 4096 /dev/urandom > "$dir/f$i.bin"
done

mid=$((small / 2))
signature_sql "$work/mixed/d10/f1001.bin" "$work/small/d$((mid / 100))/f$mid.bin" > "$work/sig.sql"
mkdir -p "$work/data"
"$SERVER" -p; "$WINE" wineboot </dev/null >/dev/null 2>&1 || true
"$WINE" "$vnkdb" build --sql "$(win "$work/sig.sql")" --out "$(win "$work/sig.db")" >/dev/null
"$SERVER" -k; "$SERVER" -w

median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
now() { date +%s.%N; }

echo "machine: $(nproc) cores; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
benches=("$bench" "${also[@]}")
printf '%-6s %-5s %-14s %9s %9s %9s %7s %8s\n' tree cpus program md5sum wall scan ratio peak_mb
for cpus in all "${pins[@]}"; do
  if [ "$cpus" = all ]; then pin=(); else pin=(taskset -c "$cpus"); fi
  "${pin[@]}" "$SERVER" -p </dev/null >/dev/null 2>&1
  "${pin[@]}" "$WINE" wineboot </dev/null >/dev/null 2>&1 || true
  for tree in mixed small; do
    files=$(find "$work/$tree" -type f)
    cat $files > /dev/null  # warm the page cache
    scan() { "${pin[@]}" "$WINE" "$1" scan --db "$(win "$work/sig.db")" --path "$(win "$work/$tree")" \
               --max-size 12 --data-folder "$(win "$work/data")"; }
    for b in "${!benches[@]}"; do scan "${benches[$b]}" > /dev/null; : > "$work/w$b"; : > "$work/s$b"; : > "$work/p$b"; done
    : > "$work/m"
    for ((r = 0; r < rounds; r++)); do
      t0=$(now); echo "$files" | "${pin[@]}" xargs md5sum > /dev/null; t1=$(now)
      echo "$t1 - $t0" | bc -l >> "$work/m"
      for b in "${!benches[@]}"; do
        # Into a file, not a pipe: the process's own lifetime is timed. A Wine process
        # that makes a window starts Wine's desktop helper, which holds an inherited pipe
        # for about a second after the process has ended.
        t1=$(now); scan "${benches[$b]}" > "$work/out" 2>&1; t2=$(now)
        out=$(tr -d '\r' < "$work/out")
        [ "$(grep -c '^FOUND' <<< "$out")" = 1 ] || { echo "expected one find in $tree: $out" >&2; exit 1; }
        echo "$t2 - $t1" | bc -l >> "$work/w$b"
        sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<< "$out" >> "$work/s$b"
        sed -n 's/.*peak_mb=\([0-9.]*\).*/\1/p' <<< "$out" >> "$work/p$b"
      done
    done
    m=$(median < "$work/m")
    for b in "${!benches[@]}"; do
      w=$(median < "$work/w$b"); s=$(median < "$work/s$b"); p=$(sort -g "$work/p$b" | tail -1)
      name=$(basename "${benches[$b]}" .exe)
      printf '%-6s %-5s %-14s %8.3fs %8.3fs %8.3fs %7.2f %8s\n' "$tree" "$cpus" "${name:0:14}" "$m" "$w" "$s" \
        "$(echo "$m / $w" | bc -l)" "${p:--}"
    done
  done
  "$SERVER" -k; "$SERVER" -w
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
