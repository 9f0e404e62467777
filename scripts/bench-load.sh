#!/usr/bin/env bash
# Builds and runs the file-list loading benchmark under Wine, in a private prefix and on a private
# display (it opens the main window).
exec "$(dirname "$0")/bench-run.sh" --xvfb load_bench.exe "$@"
