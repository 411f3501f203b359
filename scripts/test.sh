#!/usr/bin/env bash
# Builds everything and runs every test under Wine. Works on a fresh machine:
# scripts/setup.sh installs what is missing first. VNK_JOBS sets the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/jobs.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs"
ctest --preset mingw -j "$jobs" "$@"
