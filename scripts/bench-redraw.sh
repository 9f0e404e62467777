#!/usr/bin/env bash
# Builds and runs the redraw cost benchmark under Wine, in a private prefix and on a private
# display (it opens the main window). An argument gives the mouse steps per drag (40).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SUNDRAL_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
. "$root/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start --xvfb --private-home
cd "$build/bench"
wine ./redraw_bench.exe "$@"
