#!/usr/bin/env bash
# File scan throughput against md5sum: makes a tree of COUNT files whose sizes cycle
# through the SIZE list (bytes, or with a k/m suffix), warms it, then runs md5sum and
# vnkbench over the same tree in turns (ROUNDS times each, best kept) and prints both
# throughputs and their ratio. vnkbench's figure is the scan time it reports (from the
# scan's start to its completion, Wine's start-up left out); its wall time is shown too.
#
#   tools/vnkbench/throughput.sh [--build DIR] [--rounds N] COUNT SIZE [SIZE ...]
#   e.g. tools/vnkbench/throughput.sh 2000 4k 64k 512k 4m
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build="$src/build"
rounds=3
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -ge 2 ] || { sed -n '2,9p' "$0" >&2; exit 2; }
count=$1; shift
sizes=()
for s in "$@"; do
  case "$s" in
    *k|*K) sizes+=($(( ${s%[kK]} * 1024 ))) ;;
    *m|*M) sizes+=($(( ${s%[mM]} * 1048576 ))) ;;
    *) sizes+=("$s") ;;
  esac
done

bench="$build/tools/vnkbench/vnkbench.exe"
vnkdb="$build/tools/vnkdb/vnkdb.exe"
[ -x "$bench" ] && [ -x "$vnkdb" ] || { echo "build vnkbench and vnkdb in $build first" >&2; exit 1; }
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
run() { "$src/cmake/wine-run.sh" "$@"; }
. "$here/signatures.sh"

# One persistent wineserver (and Wine's services) for the whole run, started apart from
# our output pipes, as the test harness does.
"$src/cmake/wine-prefix.sh" up "$WINEPREFIX"
work=$(mktemp -d /tmp/vnkbench.XXXXXX)
trap 'rm -rf "$work"; "$src/cmake/wine-prefix.sh" down "$WINEPREFIX"' EXIT
tree="$work/tree"
mkdir -p "$tree"

# The tree: 100 files per folder, sizes in turn, random contents.
max=0
for ((i = 0; i < count; i++)); do
  size=${sizes[$((i % ${#sizes[@]}))]}
  (( size > max )) && max=$size
  dir="$tree/d$((i / 100))"
  mkdir -p "$dir"
  head -c "$size" /dev/urandom > "$dir/f$i.bin"
done
total=$(find "$tree" -type f -printf '%s\n' | awk '{s += $1} END {printf "%.0f\n", s}')

# A signature database with 20,000 unrelated rows and one row for one file of the tree.
signature_sql "$tree/d0/f0.bin" > "$work/sig.sql"
run "$vnkdb" build --sql "Z:${work//\//\\}\\sig.sql" --out "Z:${work//\//\\}\\sig.db" >/dev/null

winpath="Z:${tree//\//\\}"
maxmb=$(( max / 1048576 + 1 ))
mkdir -p "$work/data"

# Warm the page cache and Wine.
cat $(find "$tree" -type f) > /dev/null
run "$bench" scan --db "Z:${work//\//\\}\\sig.db" --path "$winpath" --max-size "$maxmb" \
  --data-folder "Z:${work//\//\\}\\data" > /dev/null

best_md5=""; best_scan=""; best_wall=""
for ((r = 0; r < rounds; r++)); do
  t0=$(date +%s.%N)
  find "$tree" -type f -print0 | xargs -0 md5sum > /dev/null
  t1=$(date +%s.%N)
  out=$(run "$bench" scan --db "Z:${work//\//\\}\\sig.db" --path "$winpath" --max-size "$maxmb" \
    --data-folder "Z:${work//\//\\}\\data")
  t2=$(date +%s.%N)
  summary=$(echo "$out" | grep '^files=')
  found=$(echo "$out" | grep -c '^FOUND' || true)
  scan=$(echo "$summary" | sed 's/.*seconds=\([0-9.]*\).*/\1/')
  md5=$(echo "$t1 - $t0" | bc -l)
  wall=$(echo "$t2 - $t1" | bc -l)
  echo "round $((r + 1)): md5sum ${md5}s, vnkbench scan ${scan}s (wall ${wall}s), $summary"
  [ "$found" = 1 ] || { echo "expected exactly one find, got $found" >&2; exit 1; }
  if [ -z "$best_md5" ] || (( $(echo "$md5 < $best_md5" | bc -l) )); then best_md5=$md5; fi
  if [ -z "$best_scan" ] || (( $(echo "$scan < $best_scan" | bc -l) )); then best_scan=$scan; fi
  if [ -z "$best_wall" ] || (( $(echo "$wall < $best_wall" | bc -l) )); then best_wall=$wall; fi
done

mb=$(echo "$total / 1048576" | bc -l)
printf 'tree: %d files, %.1f MiB (sizes: %s)\n' "$count" "$mb" "$*"
printf 'md5sum:          %8.1f MiB/s\n' "$(echo "$mb / $best_md5" | bc -l)"
printf 'vnkbench (scan): %8.1f MiB/s  ratio %.2f\n' "$(echo "$mb / $best_scan" | bc -l)" "$(echo "$best_md5 / $best_scan" | bc -l)"
printf 'vnkbench (wall): %8.1f MiB/s  ratio %.2f\n' "$(echo "$mb / $best_wall" | bc -l)" "$(echo "$best_md5 / $best_wall" | bc -l)"
