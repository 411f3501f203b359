#!/usr/bin/env bash
# full-drive-window.sh BUILD: the window's tests that need the data folder on a full
# drive (MainFormTest.DISABLED_OnAFullDataDrive*), in a Wine prefix of their own copied
# from the tests' one, with a small tmpfs mounted as drive D: in a mount namespace of
# this run (as tools/fault/fault.sh does: `unshare -m` as root, else a user namespace,
# else a plain mount). Where no drive can be mounted it says so and exits 77 (skipped).
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)

# The Wine server renames and writes files itself: it must see the drive too.
if [ -z "${VNK_FULL_NS:-}" ]; then
  export VNK_FULL_NS=1
  for ns in "-m --propagation private" "-r -m --propagation private"; do
    # shellcheck disable=SC2086
    if unshare $ns true 2>/dev/null; then exec unshare $ns "$0" "$@"; fi
  done
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vnkfull.XXXXXX")
# shellcheck source=../../tools/vnkbench/own-prefix.sh
source "$src/tools/vnkbench/own-prefix.sh"
mkdir -p "$work/small"
if ! mount_error=$(mount -t tmpfs -o size=1m vnkfull "$work/small" 2>&1); then
  echo "full-drive-window: skipped, no drive can be mounted: $mount_error"
  exit 77
fi
trap '"$SERVER" -k 2>/dev/null || true; umount "$work/small" 2>/dev/null || true; rm -rf "$work"' EXIT
rm -f "$WINEPREFIX/dosdevices/d:"
ln -s "$work/small" "$WINEPREFIX/dosdevices/d:"

"$SERVER" -p </dev/null >/dev/null 2>&1
"$WINE" wineboot </dev/null >/dev/null 2>&1 || true
export VNK_SOURCE_DIR="$src" VNK_BUILD_DIR="$build" VNK_FULL_DRIVE='D:\'
"$WINE" "$build/tests/app/app_window_test.exe" --gtest_also_run_disabled_tests \
  --gtest_filter='MainFormTest.DISABLED_OnAFullDataDrive*' </dev/null 2>&1 | tr -d '\r'
exit "${PIPESTATUS[0]}"
