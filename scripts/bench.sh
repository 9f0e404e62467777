#!/usr/bin/env bash
# Builds and runs the engine benchmark under Wine in a private prefix. Extra arguments go to the
# benchmark (for example --hours 10 for the long memory check).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SUNDRAL_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
. "$root/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start --private-home
cd "$build/bench"
wine ./engine_bench.exe "$@"
