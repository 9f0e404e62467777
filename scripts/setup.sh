#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine (run as root), then builds the
# third-party libraries. Idempotent: a second run finds everything in place and returns quickly.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64 fonts-wine fonts-wqy-microhei xvfb xauth
  cmake make autoconf automake libtool pkg-config dpkg-dev
  googletest sox lame espeak-ng id3v2 imagemagick fp-utils python3
)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# The dependency build needs Debian's source packages. Mirror every binary archive entry the
# machine already uses as a deb-src entry, so sources come from the same archive and suite.
src_sources=/etc/apt/sources.list.d/sundral-deb-src.sources
src_list=/etc/apt/sources.list.d/sundral-deb-src.list
need_update=0
if [ ! -f "$src_sources" ] && [ ! -f "$src_list" ]; then
  tmp_sources=$(mktemp); tmp_list=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822 stanzas: keep those whose Types include "deb", rewrite Types to "deb-src".
    awk 'BEGIN { RS=""; ORS="\n\n" }
         {
           n = split($0, lines, "\n"); keep = 0; enabled = 1; out = ""
           for (i = 1; i <= n; i++) {
             l = lines[i]
             if (l ~ /^[ \t]*#/) continue
             if (l ~ /^Types:/) { if (l ~ /(^|[ \t])deb([ \t]|$)/) keep = 1; l = "Types: deb-src" }
             if (l ~ /^Enabled:[ \t]*no/) enabled = 0
             out = out l "\n"
           }
           if (keep && enabled) printf "%s\n", out
         }' "$f" >> "$tmp_sources"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f" >> "$tmp_list"
  done
  [ -s "$tmp_sources" ] && as_root install -m 644 "$tmp_sources" "$src_sources"
  [ -s "$tmp_list" ] && as_root install -m 644 "$tmp_list" "$src_list"
  rm -f "$tmp_sources" "$tmp_list"
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
stamp=/var/lib/apt/periodic/sundral-update-stamp
if [ "$need_update" = 1 ] || [ ${#missing[@]} -gt 0 ] || [ ! -f "$stamp" ]; then
  as_root apt-get update -q >&2
  as_root mkdir -p "$(dirname "$stamp")"; as_root touch "$stamp"
fi
if [ ${#missing[@]} -gt 0 ]; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

[ -n "${SUNDRAL_SKIP_DEPS:-}" ] || "$here/build-deps.sh"
