#!/bin/sh
# ctest's emulator: runs one test program under Wine (the first argument names wine), its output
# going through a private file that is copied to ours as it grows.
# Wine starts its own background processes (the desktop's explorer.exe on the first window, and
# the wineserver and services when none run) from whichever program first needs them, and they
# inherit that program's standard streams. ctest counts a test as running until its output pipe
# closes, so a test that happened to start them would "hang" until they exit, which in a busy run
# is minutes after the test itself ended. With the file in between, they never hold the pipe.
#
# The program runs with the kernel's address randomization off (setarch -R). Debian's Wine 8.0 has
# no preloader: the C library's heap of its loader (which sits at 0x7d000000) is placed by the
# kernel anywhere up to 1 GiB above it, and about one start in 5,000 the heap covers 0x7ffe0000,
# where Windows' shared user data must go. Wine then ends at once with exit status 1, and its only
# word ("failed to map the shared user data") is on a debug channel that WINEDEBUG=-all silences:
# a test that failed in a tenth of a second with no output. Without randomization the heap starts
# right after the loader, far below that address.
wine=$1
shift
out=$(mktemp "${TMPDIR:-/tmp}/sundral-test.XXXXXX") || exit 1
setarch "$(uname -m)" -R "$wine" "$@" </dev/null >"$out" 2>&1 &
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
