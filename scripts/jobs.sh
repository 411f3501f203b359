# Sourced by the scripts that build or test: $jobs, the number of parallel build and
# test jobs. VNK_JOBS, else CMake's own CMAKE_BUILD_PARALLEL_LEVEL, else every
# processor this process may use.
jobs=${VNK_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "VNK_JOBS or CMAKE_BUILD_PARALLEL_LEVEL must be a whole number above 0, not \"$jobs\"" >&2
  exit 2
fi
