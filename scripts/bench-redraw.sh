#!/usr/bin/env bash
# Builds and runs the redraw cost benchmark under Wine, in a private prefix and on a private
# display (it opens the main window). An argument gives the mouse steps per drag (40).
exec "$(dirname "$0")/bench-run.sh" --xvfb redraw_bench.exe "$@"
