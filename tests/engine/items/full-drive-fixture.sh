#!/bin/sh
# A small drive of its own for the items' full-drive test: a tmpfs mounted at $2 (this
# needs root, as the tests run here). Wine reaches it through drive Z:, and its free
# space is the tmpfs's.
set -e
dir="$2"
case "$1" in
  up)
    mkdir -p "$dir"
    if mountpoint -q "$dir"; then umount "$dir"; fi
    mount -t tmpfs -o size=1m vnkfulldrive "$dir"
    ;;
  down)
    if mountpoint -q "$dir"; then umount "$dir"; fi
    rmdir "$dir" 2>/dev/null || true
    ;;
esac
