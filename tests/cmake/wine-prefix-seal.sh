#!/usr/bin/env bash
# wine-prefix-seal.sh SOURCE_DIR TEST_PREFIX
# The seal of cmake/wine-prefix.sh on a prefix laid out as wineboot leaves it (made
# here by hand, no Wine needed): the check names every shell folder linked to the home;
# the seal turns them into plain folders while the home keeps its files, leaves the
# prefix's inner links, drives and font links alone, and fails naming a link out that
# is no shell folder of the prefix. Then the tests' own prefix passes the check.
set -euo pipefail
src=$(cd "$1" && pwd)
tests_prefix=$2
seal="$src/cmake/wine-prefix.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

home=$work/home
prefix=$work/prefix
users=$prefix/drive_c/users
mkdir -p "$home/Documents" "$home/clone/tests" "$users/Public/Documents" "$users/me/AppData/Roaming/Microsoft/Windows" \
         "$prefix/drive_c/windows/Fonts" "$prefix/drive_c/Tests/inner" "$prefix/dosdevices" "$work/fonts"
echo tracked >"$home/clone/tests/fixture.bin"
echo letter >"$home/Documents/letter.txt"
echo font >"$work/fonts/tahoma.ttf"
# As wineboot links them: to the home, to its XDG folder where one exists, or to one
# that does not exist yet.
shell_folders=(me/Desktop me/Downloads me/Music me/Pictures me/Documents me/Videos
               me/AppData/Roaming/Microsoft/Windows/Templates)
for folder in me/Desktop me/Downloads me/Music me/Pictures me/AppData/Roaming/Microsoft/Windows/Templates; do
  ln -s "$home" "$users/$folder"
done
ln -s "$home/Documents" "$users/me/Documents"
ln -s "$home/Videos" "$users/me/Videos"
# What must stay: links inside the prefix (as the tests' link fixtures make), the
# drives, and Wine's fonts linked in from the system.
ln -s .. "$prefix/drive_c/Tests/up"
ln -s inner "$prefix/drive_c/Tests/also"
ln -s ../drive_c "$prefix/dosdevices/c:"
ln -s / "$prefix/dosdevices/z:"
ln -s "$work/fonts/tahoma.ttf" "$prefix/drive_c/windows/Fonts/tahoma.ttf"

if "$seal" check "$prefix" 2>"$work/check.err"; then fail "the check passed a prefix linked to the home"; fi
for folder in "${shell_folders[@]}"; do
  grep -qF "drive_c/users/$folder leads out of the prefix" "$work/check.err" ||
    fail "the check does not name $folder:"$'\n'"$(cat "$work/check.err")"
done
[ "$(wc -l <"$work/check.err")" -eq ${#shell_folders[@]} ] || fail "the check names more than the shell folders:"$'\n'"$(cat "$work/check.err")"

"$seal" seal "$prefix" || fail "the seal failed on the shell folders alone"
for folder in "${shell_folders[@]}"; do
  [ -d "$users/$folder" ] && [ ! -L "$users/$folder" ] || fail "$folder is no plain folder after the seal"
  [ -z "$(ls -A "$users/$folder")" ] || fail "$folder is not empty after the seal"
done
[ "$(cat "$home/clone/tests/fixture.bin")" = tracked ] && [ "$(cat "$home/Documents/letter.txt")" = letter ] ||
  fail "the home lost a file"
[ ! -e "$home/Videos" ] || fail "the seal made a folder in the home"
[ "$(readlink "$prefix/drive_c/Tests/up")" = .. ] && [ "$(readlink "$prefix/drive_c/Tests/also")" = inner ] ||
  fail "a link inside the prefix was changed"
[ "$(readlink "$prefix/dosdevices/z:")" = / ] || fail "drive Z: was changed"
[ -L "$prefix/drive_c/windows/Fonts/tahoma.ttf" ] || fail "a font link was changed"
"$seal" check "$prefix" || fail "the sealed prefix fails the check"

# A link out that no shell folder explains is not the seal's to change: it stops the
# set-up by name, and stays.
ln -s "$home" "$prefix/drive_c/Tests/home"
if "$seal" seal "$prefix" 2>"$work/seal.err"; then fail "the seal passed a prefix with a stray link out"; fi
grep -qF "drive_c/Tests/home leads out of the prefix to $home" "$work/seal.err" || fail "the seal does not name the stray link"
[ -L "$prefix/drive_c/Tests/home" ] || fail "the seal changed the stray link"

"$seal" check "$tests_prefix" || fail "the tests' prefix $tests_prefix has a folder that leads out of it"
echo "sealed: no folder of a prefix leads out of it"
