#!/usr/bin/env bash
# fault.sh [vnkfault options...]: the fault runs of the solve, the undo and the database
# update (vnkfault, see tools/fault/Main.cpp) in a Wine prefix of its own, copied from
# the build's. The scenarios with the data folder on another drive (full-drive and the
# -far kills) need a small drive: a tmpfs mounted in a mount namespace of this run (so
# it goes away with the run, whatever ends it) and mapped as Wine's drive D:. As root that is `unshare -m`; otherwise a user namespace
# (`unshare -rm`) where the kernel allows one; where neither works, a plain mount is
# tried, and without any those scenarios say they were skipped.
#   VNK_BUILD_DIR     the build tree (default: build beside the sources)
#   VNK_FAULT_OUT     where the evidence of runs with losses goes (default: $build/vnkfault-out)
#   VNK_FAULT_DRIVE_MB  size of the small drive (default 256)
# Exit code: vnkfault's (0 nothing lost, 1 losses, 2 setup error, 77 all skipped).
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${VNK_BUILD_DIR:-$src/build}" && pwd)

# Every process of the run, the Wine server included, must see the small drive's
# mount: the server itself renames and deletes files.
if [ -z "${VNK_FAULT_NS:-}" ]; then
  export VNK_FAULT_NS=1
  for ns in "-m --propagation private" "-r -m --propagation private"; do
    # shellcheck disable=SC2086
    if unshare $ns true 2>/dev/null; then exec unshare $ns "$0" "$@"; fi
  done
  export VNK_FAULT_NS=none
fi

out=${VNK_FAULT_OUT:-$build/vnkfault-out}
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/vnkfault.XXXXXX")
# shellcheck source=../vnkbench/own-prefix.sh
source "$src/tools/vnkbench/own-prefix.sh"

small=$work/small
mkdir -p "$small"
small_args=()
if mount_error=$(mount -t tmpfs -o "size=${VNK_FAULT_DRIVE_MB:-256}m" vnkfault "$small" 2>&1); then
  rm -f "$WINEPREFIX/dosdevices/d:"
  ln -s "$small" "$WINEPREFIX/dosdevices/d:"
  small_args=(--small-drive D:)
else
  echo "fault.sh: no small drive (namespace: $VNK_FAULT_NS): mount says: $mount_error"
fi
trap '"$SERVER" -k 2>/dev/null || true; umount "$small" 2>/dev/null || true; rm -rf "$work"' EXIT

"$SERVER" -p </dev/null >/dev/null 2>&1
"$WINE" wineboot </dev/null >/dev/null 2>&1 || true
set +e
"$WINE" "$build/tools/fault/vnkfault.exe" --program "$(win "$build/app/Varnokel.exe")" \
  --vnkdb "$(win "$build/tools/vnkdb/vnkdb.exe")" --schema "$(win "$src/data/signatures.sql")" \
  --out "$(win "$out")" "${small_args[@]}" "$@" </dev/null 2>&1 | tr -d '\r'
rc=${PIPESTATUS[0]}
exit "$rc"
