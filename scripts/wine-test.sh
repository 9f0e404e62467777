#!/bin/sh
# ctest's emulator: runs one test program under Wine (the first argument names wine), its output
# going through a private file that is copied to ours as it grows.
# Wine starts its own background processes (the desktop's explorer.exe on the first window, and
# the wineserver and services when none run) from whichever program first needs them, and they
# inherit that program's standard streams. ctest counts a test as running until its output pipe
# closes, so a test that happened to start them would "hang" until they exit, which in a busy run
# is minutes after the test itself ended. With the file in between, they never hold the pipe.
wine=$1
shift
out=$(mktemp "${TMPDIR:-/tmp}/sundral-test.XXXXXX") || exit 1
"$wine" "$@" </dev/null >"$out" 2>&1 &
pid=$!
# The copy ends once the program has ended and all it wrote is out.
tail -s 0.1 -n +1 -f --pid="$pid" "$out" &
copy=$!
# ctest ends a test that runs too long with a signal: pass it on to the program.
trap 'kill "$pid" 2>/dev/null' HUP INT TERM
while :; do
  wait "$pid"
  rc=$?
  kill -0 "$pid" 2>/dev/null || break
done
wait "$copy"
rm -f "$out"
exit "$rc"
