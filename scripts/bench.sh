#!/usr/bin/env bash
# Builds and runs the engine benchmark under Wine in a private prefix. Extra arguments go to the
# benchmark (for example --hours 10 for the long memory check).
exec "$(dirname "$0")/bench-run.sh" engine_bench.exe "$@"
