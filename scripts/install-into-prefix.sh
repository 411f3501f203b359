#!/usr/bin/env bash
# install-into-prefix.sh BUILD_DIR PREFIX
# Puts a finished build into a Wine prefix the way a copy installed on Windows lies:
# the package's files (BUILD_DIR/package/files.txt) in the program folder
# C:\Program Files\Varnokel\, those of its data\ in the data folder
# C:\users\Public\Documents\Varnokel\. scripts/run.sh calls it before each start.
#
# - A file is copied when the build's is newer, so an updated database in the data
#   folder stays until the build makes a new sample one.
# - core.dll is the user's to edit (UpdateURL, UpdatePublicKey): once it differs from
#   the one last installed, it is kept.
# - A new data folder gets scan settings that walk harmless sample files copied to
#   C:\Varnokel samples\, so "Scan your computer" finds threats at once and a solve
#   removes only those copies.
# - The prefix has no drive Z: (the Linux root), so no scan can reach the work tree.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$1
prefix=$2
list="$build/package/files.txt"
[ -f "$list" ] || { echo "install: $list is missing; build first" >&2; exit 1; }

program="$prefix/drive_c/Program Files/Varnokel"
data="$prefix/drive_c/users/Public/Documents/Varnokel"
installed_core="$prefix/.vnk-installed-core.dll"
mkdir -p "$program" "$data"
rm -f "$prefix/dosdevices/z:"

# put FILE DEST: a new file appears under its name at once (a scanner running from
# the folder keeps the one it has open).
put() {
  cp "$1" "$2.new"
  mv -f "$2.new" "$2"
}

while IFS=$'\t' read -r name file; do
  [ "$name" = version ] && continue
  [ -f "$file" ] || { echo "install: $name is not built ($file)" >&2; exit 1; }
  case "$name" in
    data/*) dest="$data/${name#data/}" ;;
    *)      dest="$program/$name" ;;
  esac
  if [ "$name" = core.dll ] && [ -f "$dest" ]; then
    if ! cmp -s "$dest" "$installed_core"; then
      cmp -s "$file" "$dest" ||
        echo "install: keeping your edited $dest (the build's own is $file)"
      continue
    fi
    cmp -s "$file" "$dest" && continue
  elif [ -f "$dest" ] && ! [ "$file" -nt "$dest" ]; then
    continue
  fi
  put "$file" "$dest"
  if [ "$name" = core.dll ]; then cp "$file" "$installed_core"; fi
done <"$list"

if [ ! -f "$data/options.ini" ]; then
  samples="$prefix/drive_c/Varnokel samples"
  mkdir -p "$samples"
  cp "$src"/tests/fixtures/signatures/* "$samples/"
  # The update reminder counts from today (a day number, as the settings store dates).
  today=$(( $(date +%s) / 86400 + 25569 ))
  printf '[Options]\r\nFirstRun=0\r\nLastRemind=%s\r\nScanMode=2\r\nScanRegion=3\r\nScanIncludePathesCount=1\r\nScanIncludePath0=%s\r\n' \
    "$today" 'C:\Varnokel samples\' >"$data/options.ini"
fi
