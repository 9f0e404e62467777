#!/usr/bin/env bash
# Builds the third-party libraries the program links statically (libmpg123, libsox with its
# effects only, TagLib, libmp3lame) and GoogleTest, for x86_64-w64-mingw32, from Debian's source
# packages. The result goes into a prefix outside the clone, keyed by the source versions, the
# compiler and this script, so a later run with the same inputs returns at once.
# Prints the prefix path on its last line of standard output.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=x86_64-w64-mingw32
jobs=$(nproc)

if [ -n "${SUNDRAL_DEPS_CACHE:-}" ]; then cache_root=$SUNDRAL_DEPS_CACHE
elif [ "$(id -u)" = 0 ]; then cache_root=/var/cache/sundral-deps
else cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/sundral-deps; fi

src_version() {  # highest source version apt knows for a package
  apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' |
    sort -u | while read -r v; do echo "$v"; done |
    { best=""; while read -r v; do
        if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
      done; echo "$best"; }
}

versions=""
for p in mpg123 lame sox taglib; do
  v=$(src_version "$p")
  [ -n "$v" ] || { echo "build-deps: no source package for $p (is a deb-src entry configured?)" >&2; exit 1; }
  versions+="$p=$v;"
done
gtest_v=$(dpkg-query -W -f='${Version}' googletest)
cc_v=$($host-gcc-posix -dumpversion)
key=$(printf '%s|gtest=%s|gcc=%s|%s' "$versions" "$gtest_v" "$cc_v" "$(sha256sum "$0" | cut -c1-64)" | sha256sum | cut -c1-16)
prefix=$cache_root/$key

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

echo "build-deps: building into $prefix ($versions gtest=$gtest_v gcc=$cc_v)" >&2
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"
work=$(mktemp -d "${TMPDIR:-/tmp}/sundral-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A clean cross environment: host flags would leak into the mingw build.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS LIBS PKG_CONFIG_PATH
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib

# Applies the Debian patches that leave the build system alone: we drive the upstream build
# ourselves, and patches to configure scripts or makefiles would need the autotools regenerated.
apply_debian_patches() {  # srcdir debian-tarball
  local dir=$1 tarball=$2 p
  mkdir -p "$work/deb"; rm -rf "$work/deb/debian"
  tar xf "$tarball" -C "$work/deb"
  [ -f "$work/deb/debian/patches/series" ] || return 0
  while read -r p _; do
    case "$p" in ''|'#'*) continue ;; esac
    if grep -E '^\+\+\+ ' "$work/deb/debian/patches/$p" |
         grep -qE '(CMakeLists\.txt|Makefile\.(am|in)|configure(\.ac|\.in)?|\.cmake|\.m4|\.pc\.in)([[:space:]]|$)'; then
      echo "build-deps: skipping build-system patch $p" >&2
      continue
    fi
    patch -d "$dir" -p1 -s < "$work/deb/debian/patches/$p"
  done < "$work/deb/debian/patches/series"
}

fetch() {  # package -> extracts the upstream tree into $work/src-<package>, patched
  local p=$1 orig deb
  mkdir -p "$work/dl-$p"
  ( cd "$work/dl-$p" && apt-get source --download-only "$p" >/dev/null 2>"$work/dl-$p.log" ) ||
    echo "build-deps: apt-get source $p reported an error (a missing upstream signature is harmless)" >&2
  orig=$(ls "$work/dl-$p"/*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -n1)
  [ -n "$orig" ] || { cat "$work/dl-$p.log" >&2; echo "build-deps: no source for $p" >&2; exit 1; }
  mkdir -p "$work/src-$p"
  tar xf "$orig" -C "$work/src-$p" --strip-components=1
  deb=$(ls "$work/dl-$p"/*.debian.tar.* 2>/dev/null | head -n1 || true)
  if [ -n "$deb" ]; then apply_debian_patches "$work/src-$p" "$deb"
  else echo "build-deps: WARNING: no Debian patch tarball for $p; building the upstream source" >&2; fi
}

# Runs one build command with its output in a log; on failure shows the log's end and stops.
run() {  # log dir command...
  local log=$1 dir=$2; shift 2
  ( cd "$dir" && "$@" ) >>"$log" 2>&1 || { echo "build-deps: failed: $*" >&2; tail -n 40 "$log" >&2; exit 1; }
}

# --- libmpg123: the library target only; run-time dispatch picks the best decoder.
fetch mpg123
s=$work/src-mpg123; log=$work/mpg123.log
run "$log" "$s" ./configure --host=$host --prefix="$prefix" --with-cpu=x86-64 --disable-modules \
  --disable-network --with-audio=dummy --enable-static --disable-shared
run "$log" "$s" make -j"$jobs" src/libmpg123/libmpg123.la
cp "$s/src/libmpg123/.libs/libmpg123.a" "$prefix/lib/"
cp "$s/src/libmpg123/mpg123.h" "$s/src/libmpg123/fmt123.h" "$prefix/include/"

# --- libmp3lame: configure misreads gcc's version and would build without optimisation.
fetch lame
s=$work/src-lame; log=$work/lame.log
run "$log" "$s" env CFLAGS=-O2 ./configure --host=$host --prefix="$prefix" --enable-static \
  --disable-shared --disable-frontend --disable-decoder --disable-gtktest
run "$log" "$s" make -j"$jobs" -C libmp3lame
run "$log" "$s" make -C libmp3lame install
run "$log" "$s" make -C include install

# --- libsox: core and effects, no format libraries. Without <fenv.h> the rate effect avoids a
# per-sample fetestexcept call, which on mingw executes CPUID and made it 45 times slower.
# libsox.la links the in-tree codec helpers, so those are built first.
fetch sox
s=$work/src-sox; log=$work/sox.log
no_libs=()
for w in magic png ladspa mad id3tag lame twolame; do no_libs+=(--without-$w); done
for w in ao alsa oss pulseaudio sndfile flac oggvorbis opus amrwb amrnb wavpack sndio coreaudio \
         waveaudio mp3 gsm lpc10 sunaudio; do no_libs+=(--with-$w=no); done
run "$log" "$s" env ac_cv_header_fenv_h=no ./configure --host=$host --prefix="$prefix" \
  --enable-static --disable-shared --disable-openmp --disable-stack-protector --without-libltdl \
  --disable-symlinks "${no_libs[@]}"
run "$log" "$s" make -j"$jobs" -C libgsm
run "$log" "$s" make -j"$jobs" -C lpc10
run "$log" "$s" make -j"$jobs" -C src libsox.la
cp "$s/src/.libs/libsox.a" "$prefix/lib/"
cp "$s/src/sox.h" "$prefix/include/"
sox_syms=$($host-nm "$prefix/lib/libsox.a" 2>/dev/null)
for sym in lsx_rate_effect_fn lsx_channels_effect_fn; do
  grep -q " T $sym\$" <<<"$sox_syms" ||
    { echo "build-deps: libsox lacks $sym" >&2; exit 1; }
done

# --- TagLib, static.
fetch taglib
log=$work/taglib.log
cross=(-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=$CC -DCMAKE_CXX_COMPILER=$CXX
       -DCMAKE_RC_COMPILER=$host-windres -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
       -DBUILD_SHARED_LIBS=OFF)
run "$log" "$work" cmake -S src-taglib -B build-taglib "${cross[@]}" -DWITH_ZLIB=OFF \
  -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_BINDINGS=OFF
run "$log" "$work" cmake --build build-taglib -j"$jobs"
run "$log" "$work" cmake --install build-taglib

# --- GoogleTest from Debian's sources.
log=$work/gtest.log
run "$log" "$work" cmake -S /usr/src/googletest -B build-gtest "${cross[@]}"
run "$log" "$work" cmake --build build-gtest -j"$jobs"
run "$log" "$work" cmake --install build-gtest

touch "$prefix/.complete"
# Older builds keyed by other inputs are no longer used.
find "$cache_root" -mindepth 1 -maxdepth 1 -type d ! -name "$key" -exec rm -rf {} + 2>/dev/null || true
echo "$prefix"
