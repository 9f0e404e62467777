#!/usr/bin/env bash
# Builds everything and starts the program under Wine. With no display, it runs on a private
# Xvfb display and leaves a screenshot in build/screenshot.png after a few seconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SUNDRAL_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"

if [ -n "${DISPLAY:-}" ]; then
  # A desktop session: use the user's own Wine prefix and display. The prefix gets the CJK font
  # link too (once; the links it has are kept), so that CJK file names and tags show there as well.
  export WINEDEBUG=${WINEDEBUG:--all}
  . "$root/scripts/wine-env.sh"
  wine_link_cjk_font
  exec setarch "$(uname -m)" -R wine "$build/Sundral/Sundral.exe" "$@"
fi

. "$root/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start --xvfb
wine_run wine "$build/Sundral/Sundral.exe" "$@" &
app=$!
sleep "${SUNDRAL_RUN_SECONDS:-8}"
import -display "$DISPLAY" -window root "$build/screenshot.png" 2>/dev/null &&
  echo "Sundral is running on the private display $DISPLAY; screenshot: $build/screenshot.png"
echo "Press Ctrl+C to end it." >&2
wait "$app" || true
