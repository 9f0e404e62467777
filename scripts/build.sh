#!/usr/bin/env bash
# Installs what is missing, builds the dependencies (cached) and the program and its tests.
# The build folder is ./build unless SUNDRAL_BUILD_DIR names another.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SUNDRAL_BUILD_DIR:-$root/build}
prefix=$("$root/scripts/setup.sh" | tail -n1)
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
  -DSUNDRAL_DEPS_PREFIX="$prefix" >/dev/null
cmake --build "$build" -j"$(nproc)"
