#!/usr/bin/env bash
# Cross-compiles the third-party libraries Vumo links, from Debian's source packages, into one
# static prefix. The prefix is keyed by a hash of this script, the toolchain file and the pinned
# versions, so a finished prefix is reused as it is and any change to the recipe builds a new one.
#
#   tools/deps.sh            print the prefix path, building it first when it is missing
#
# Nothing here is vendored: sources come from `apt-get source` (hash-checked by apt) and are thrown
# away after the build. Logs of each library's build stay in $VUMO_CACHE/logs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cache=${VUMO_CACHE:-/var/cache/vumo}
toolchain=$root/cmake/toolchain-mingw64.cmake
jobs=${VUMO_JOBS:-$(nproc)}

# Source package, pinned version. A pin that the archive no longer serves (a security update
# replaced it) falls back to the archive's current version with a warning; bump the pin then.
pins=(
  "bzip2 1.0.8-5"
  "libzstd 1.5.4+dfsg2-5+deb12u1"
  "xz-utils 5.4.1-1+deb12u2"
  "expat 2.5.0-1+deb12u2"
  "pcre2 10.42-1+deb12u2"
  "utf8proc 2.8.0-1"
  "md4c 0.4.8-1"
  "libwebp 1.2.4-0.2+deb12u1"
  "libjpeg-turbo 1:2.1.5-2"
  "libssh 0.10.6-0+deb12u3"
  "fmtlib 9.1.0+ds1-2"
  "benchmark 1.7.1-1"
)
header_debs=(nlohmann-json3-dev)

key=$( { cat "$0" "$toolchain"; printf '%s\n' "${pins[@]}" "${header_debs[@]}";
         dpkg-query -W -f '${Version}\n' g++-mingw-w64-x86-64-posix googletest libgcrypt-mingw-w64-dev 2>/dev/null; } \
       | sha256sum | cut -c1-16)
prefix=$cache/deps-$key
if [ -f "$prefix/.complete" ]; then
  # Marks the prefix as in use, so that another checkout's clean-up leaves it alone.
  touch "$prefix/.used" 2>/dev/null || true
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache/logs"
work=$(mktemp -d "$cache/build.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix.partial"
mkdir -p "$prefix.partial"/{include,lib}
P=$prefix.partial
S=/usr/x86_64-w64-mingw32/lib
CC=x86_64-w64-mingw32-gcc-posix

log() { printf 'deps: %s\n' "$*" >&2; }

fetch() { # fetch SRCPKG VERSION [--tar-only] -> prints the unpacked source folder
  local pkg=$1 ver=$2 extra=${3:-} dir=$work/src-$1 v
  mkdir -p "$dir"
  # The pin first; when the archive no longer serves it (a security update replaced it, or the
  # mirror lacks the file), the other versions the index lists, newest first.
  for v in "$ver" "$ver" $(apt-cache showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -Vru); do
    # One download at a time: parallel apt clients trip over each other's partial files.
    if (cd "$dir" && flock "$work/apt.lock" apt-get source -q $extra "$pkg=$v" >/dev/null 2>&1); then
      [ "$v" = "$ver" ] || log "warning: $pkg $ver is not served; built $v instead (bump its pin)"
      echo "$pkg $v" >>"$work/versions.txt"
      break
    fi
    rm -rf "${dir:?}"/*
  done
  if [ -n "$extra" ]; then
    (cd "$dir" && for t in *.orig.tar.*; do tar xf "$t"; done)
  fi
  local src; src=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$src" ] || { log "no source for $pkg"; return 1; }
  echo "$src"
}

cmake_lib() { # cmake_lib NAME SRC_DIR [cmake args...]
  local name=$1 src=$2; shift 2
  cmake -G Ninja -S "$src" -B "$work/bld-$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$P" -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$work/bld-$name" -j "$jobs"
}

pin() { local p; for p in "${pins[@]}"; do [ "${p%% *}" = "$1" ] && { echo "${p#* }"; return; }; done; }

build_bzip2() {
  local src; src=$(fetch bzip2 "$(pin bzip2)")
  (cd "$src" && for f in blocksort huffman crctable randtable compress decompress bzlib; do
     $CC -O2 -D_FILE_OFFSET_BITS=64 -c $f.c -o "$work/bz-$f.o"; done)
  x86_64-w64-mingw32-ar rcs "$P/lib/libbz2.a" "$work"/bz-*.o
  cp "$src/bzlib.h" "$P/include/"
}
build_zstd() {
  local src; src=$(fetch libzstd "$(pin libzstd)")
  cmake_lib zstd "$src/build/cmake" -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF
  cmake --install "$work/bld-zstd"
}
build_xz() {
  local src; src=$(fetch xz-utils "$(pin xz-utils)")
  # Its CMake project always adds the xz tools on Windows: build and install the library alone.
  cmake -G Ninja -S "$src" -B "$work/bld-xz" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$P" -DBUILD_SHARED_LIBS=OFF
  cmake --build "$work/bld-xz" -j "$jobs" --target liblzma
  cmake --install "$work/bld-xz" --component liblzma_Development
}
build_expat() {
  local src; src=$(fetch expat "$(pin expat)")
  # Debian's backported fix tests `XML_DTD == 1`, which the CMake config header leaves empty.
  sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$src/expat/expat_config.h.cmake"
  cmake_lib expat "$src/expat" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF
  cmake --install "$work/bld-expat"
}
build_pcre2() {
  local src; src=$(fetch pcre2 "$(pin pcre2)")
  cmake_lib pcre2 "$src" -DPCRE2_BUILD_PCRE2_16=ON -DPCRE2_SUPPORT_JIT=ON -DPCRE2_BUILD_PCRE2GREP=OFF \
    -DPCRE2_BUILD_TESTS=OFF
  cmake --install "$work/bld-pcre2"
}
build_utf8proc() {
  local src; src=$(fetch utf8proc "$(pin utf8proc)")
  cmake_lib utf8proc "$src"
  cmake --install "$work/bld-utf8proc"
}
build_md4c() {
  # The archive lacks this version's Debian patch tarball, so only the hash-checked upstream
  # tarball is fetched.
  local src; src=$(fetch md4c "$(pin md4c)" --tar-only)
  cmake_lib md4c "$src" -DBUILD_MD2HTML_EXECUTABLE=OFF
  cmake --install "$work/bld-md4c"
}
build_webp() {
  local src; src=$(fetch libwebp "$(pin libwebp)")
  cmake_lib webp "$src" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
    -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
    -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_LIBWEBPMUX=ON
  cmake --install "$work/bld-webp"
}
build_jpeg() {
  # The IJG interface alone (scaled decoding in the DCT domain, a baseline encoder with a quality
  # setting), with its SIMD code, which nasm assembles.
  local src; src=$(fetch libjpeg-turbo "$(pin libjpeg-turbo)")
  cmake_lib jpeg "$src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
    -DWITH_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm -DREQUIRE_SIMD=ON
  cmake --install "$work/bld-jpeg"
}
build_libssh() {
  local src; src=$(fetch libssh "$(pin libssh)")
  # The .a paths are given outright, or the finder takes the import library of the gcrypt DLL.
  cmake_lib libssh "$src" -DWITH_GCRYPT=ON -DGCRYPT_LIBRARY=$S/libgcrypt.a -DGCRYPT_ERROR_LIBRARY=$S/libgpg-error.a \
    -DGCRYPT_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include \
    -DWITH_GSSAPI=OFF -DWITH_NACL=OFF -DWITH_ZLIB=OFF -DWITH_SERVER=OFF -DWITH_PCAP=OFF -DWITH_EXAMPLES=OFF \
    -DWITH_SYMBOL_VERSIONING=OFF -DUNIT_TESTING=OFF -DCLIENT_TESTING=OFF
  cmake --install "$work/bld-libssh"
}
build_fmt() {
  # A compiled fmt: the header-only form costs about five seconds of compile time per source file.
  local src; src=$(fetch fmtlib "$(pin fmtlib)")
  cmake_lib fmt "$src" -DFMT_TEST=OFF -DFMT_DOC=OFF -DFMT_INSTALL=ON
  cmake --install "$work/bld-fmt"
}
build_benchmark() {
  local src; src=$(fetch benchmark "$(pin benchmark)")
  cmake_lib benchmark "$src" -DGIT_VERSION="$(pin benchmark | cut -d- -f1)" -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON
  cmake --install "$work/bld-benchmark"
}
build_googletest() {
  # Debian ships GoogleTest as source for exactly this: built once here with the cross toolchain.
  cmake_lib googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
  cmake --install "$work/bld-googletest"
}
build_headers() {
  # Header-only JSON, taken from the -dev package without installing it, so the host's
  # /usr/include never enters the Windows build.
  (cd "$work" && apt-get download -q "${header_debs[@]}" >/dev/null 2>&1 && for f in *.deb; do dpkg-deb -x "$f" hdr; done)
  cp -r "$work/hdr/usr/include/nlohmann" "$P/include/"
  mkdir -p "$P/share/cmake" && cp -r "$work/hdr/usr/share/cmake/nlohmann_json" "$P/share/cmake/"
}

libs=(bzip2 zstd xz expat pcre2 utf8proc md4c webp jpeg libssh fmt benchmark googletest headers)
log "building third-party libraries into $prefix (logs: $cache/logs)"
start=$(date +%s)
pids=()
# Independent libraries build side by side; each also builds in parallel inside, so on two
# cores this mostly overlaps the single-threaded configure steps.
for lib in "${libs[@]}"; do
  ( build_$lib >"$cache/logs/$lib.log" 2>&1 && log "  $lib done" || { log "  $lib FAILED, see $cache/logs/$lib.log"; exit 1; } ) &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ $failed = 0 ] || { log "some libraries failed to build"; exit 1; }

sort "$work/versions.txt" >"$P/versions.txt"
mv "$P" "$prefix"
# Installed CMake package files name the prefix they were installed into; point them at the final one.
grep -rlF "$P" "$prefix" 2>/dev/null | xargs -r sed -i "s#$P#$prefix#g"
touch "$prefix/.complete"
log "done in $(( $(date +%s) - start )) s"
touch "$prefix/.used"
# Prefixes of other recipes go once no checkout has used them for three days: several checkouts
# of different ages may share this cache, and one may be building or linking against its own
# prefix right now. Unfinished builds of other recipes are left alone for a day.
for old in "$cache"/deps-*; do
  [ "$old" = "$prefix" ] && continue
  case $old in
    *.partial) recent=$(find "$old" -maxdepth 0 -mmin -1440 2>/dev/null || true) ;;
    *) recent=$(find "$old/.used" "$old/.complete" -mmin -4320 2>/dev/null || true) ;;
  esac
  [ -n "$recent" ] || rm -rf "$old"
done
echo "$prefix"
