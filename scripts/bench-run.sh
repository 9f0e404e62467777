#!/usr/bin/env bash
# Builds, then runs one benchmark program of build/bench under Wine in a private prefix; with
# --xvfb also on a private display (for the benchmarks that open the main window).
#   bench-run.sh [--xvfb] program.exe [arguments for the program]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SUNDRAL_BUILD_DIR:-$root/build}
display=
if [ "${1:-}" = --xvfb ]; then display=--xvfb; shift; fi
program=$1
shift
"$root/scripts/build.sh"
. "$root/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start $display --private-home
cd "$build/bench"
wine_run wine "./$program" "$@"
