#!/usr/bin/env bash
# update-by-hand.sh SOURCE_DIR BUILD_DIR
# Carries out the README's online update "by hand" word for word: the shell block that
# follows the README's marker line is taken from the text and run as it stands, in a
# work tree of the test's own (BUILD_DIR/readme-by-hand) whose build/ holds the real
# build's tools, data and Wine prefix and a run prefix that scripts/run.sh's installer
# fills. Then the next run command's install must keep the edited core.dll, and the
# scanner installed there, started with -update as `scripts/run.sh -update` starts it,
# must fetch the signed update from the served set.
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
work="$build/readme-by-hand"
prefix="$work/build/run-prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64;        [ -x "$WINE" ] || WINE=$(command -v wine64)
SERVER=/usr/lib/wine/wineserver;  [ -x "$SERVER" ] || SERVER=$(command -v wineserver)

fail() { echo "FAIL: $*" >&2; exit 1; }
block_group=""
cleanup() {
  [ -n "$block_group" ] && kill -- "-$block_group" 2>/dev/null || true
  WINEPREFIX="$prefix" "$SERVER" -k 2>/dev/null || true
}
trap cleanup EXIT

# The block after the marker, up to the end of its fence.
block=$(awk '/<!-- The test readme_update_by_hand runs the next block/ { marked = 1; next }
             marked && /^```sh$/ { inside = 1; next }
             inside && /^```$/ { exit }
             inside { print }' "$src/README.md")
for needed in "vnkupdate.exe keygen" "vnkupdate.exe make" "http.server" "UpdateURL="; do
  grep -qF "$needed" <<<"$block" || fail "the README's by-hand block has no \"$needed\":"$'\n'"$block"
done

# The test's own work tree. Its run prefix is made once and kept, as the build's own
# prefix is; what the installer and the block put there is removed before each run.
mkdir -p "$work/build"
ln -sfn "$src/cmake" "$work/cmake"
for part in tools data wineprefix; do ln -sfn "$build/$part" "$work/build/$part"; done
WINEPREFIX="$prefix" "$SERVER" -k 2>/dev/null || true
"$src/cmake/wine-prefix.sh" make "$prefix" null
rm -rf "$work/build/update-by-hand" "$prefix/drive_c/Program Files/Varnokel" \
       "$prefix/drive_c/users/Public/Documents/Varnokel" "$prefix/drive_c/Varnokel samples" \
       "$prefix/.vnk-installed-core.dll"

"$src/scripts/install-into-prefix.sh" "$build" "$prefix"
core="$prefix/drive_c/Program Files/Varnokel/core.dll"
data="$prefix/drive_c/users/Public/Documents/Varnokel"
[ -f "$prefix/drive_c/Program Files/Varnokel/Varnokel.exe" ] || fail "no scanner in the program folder"
# The first scan walks copies in the prefix, and no drive reaches the work tree.
grep -qaF 'ScanIncludePath0=C:\Varnokel samples\' "$data/options.ini" || fail "the scan does not walk C:\\Varnokel samples\\"
[ -f "$prefix/drive_c/Varnokel samples/vnk-test-trojan.bin" ] || fail "no sample files in the prefix"
[ ! -e "$prefix/dosdevices/z:" ] || fail "the run prefix still has drive Z:"

# The block as written, from the top of the work tree, in a process group of its own
# so that its server ends with the test.
cd "$work"
setsid bash -euo pipefail -c "$block" >"$work/block.log" 2>&1 </dev/null &
block_group=$!
wait "$block_group" || { cat "$work/block.log" >&2; fail "the README's by-hand block failed"; }
url=$(sed -n 's/^UpdateURL=\(.*\)\r$/\1/p' "$core")
[[ "$url" =~ ^http://127\.0\.0\.1:[0-9]+/VarnokUpdateDB/webupdate\.xml$ ]] || fail "UpdateURL is \"$url\""
grep -qaE '^UpdatePublicKey=.{100,}' "$core" || fail "no UpdatePublicKey in core.dll"
python3 - "$url" <<'EOF' || fail "the block's server does not serve $url"
import sys, time, urllib.request
for _ in range(100):
    try:
        urllib.request.urlopen(sys.argv[1], timeout=2).read()
        sys.exit(0)
    except OSError:
        time.sleep(0.1)
sys.exit(1)
EOF

# The next run command installs again and keeps the edited core.dll, also when the
# build's own is newer (a new configure writes it again).
edited=$(cat "$core")
touch -d '2000-01-01' "$core"
"$src/scripts/install-into-prefix.sh" "$build" "$prefix" >/dev/null
[ "$(cat "$core")" = "$edited" ] || fail "the install overwrote the edited core.dll"

[ ! -e "$data/dbaseup_run.db" ] && ! grep -qa '^KnownSpywares=42' "$data/options.ini" ||
  fail "the data folder has an update before the test fetched one"
cd "$prefix/drive_c"
WINEPREFIX="$prefix" "$WINE" 'C:\Program Files\Varnokel\Varnokel.exe' -update >/dev/null 2>&1 &
for _ in $(seq 600); do
  [ -e "$data/dbaseup_run.db" ] && grep -qa '^KnownSpywares=42' "$data/options.ini" && break
  sleep 0.2
done
[ -e "$data/dbaseup_run.db" ] || { cat "$work/block.log" >&2; fail "no pending update archive in the data folder"; }
grep -qa '^KnownSpywares=42' "$data/options.ini" || fail "KnownSpywares is not the update's 42"
grep -qF 'GET /VarnokUpdateDB/webupdate.xml.sig' "$work/block.log" || fail "the signature was not fetched"
echo "the README's by-hand update works as written"
