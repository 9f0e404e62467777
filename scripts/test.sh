#!/usr/bin/env bash
# Builds everything and runs every test under Wine, on a private Xvfb display and in a private
# Wine prefix, both removed afterwards. Extra arguments go to ctest (for example -R Engine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SUNDRAL_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"

. "$root/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start --xvfb --private-home
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
