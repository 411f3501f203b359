#!/usr/bin/env bash
# Builds everything and runs every test under Wine. Works on a fresh machine:
# scripts/setup.sh installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs"
ctest --preset mingw -j "$jobs" "$@"
