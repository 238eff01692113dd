#!/usr/bin/env bash
# Makes a Debian 12 machine ready to build and test Vumo, and prints the third-party prefix.
# Idempotent: packages already installed are not asked for again, and the cross-compiled
# libraries are built once into $VUMO_CACHE (default /var/cache/vumo) and reused.
#   tools/setup.sh [--packages]     --packages: only the Debian packages, not the libraries
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

sudo=
[ "$(id -u)" = 0 ] || sudo=sudo

packages=(
  # The cross compiler with the posix thread model, and Debian's MinGW zlib.
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  libz-mingw-w64-dev
  cmake ninja-build ccache
  # The build machine's own compiler, for the program that makes the translation tables.
  g++
  # Source packages and .deb unpacking for tools/deps.sh; GoogleTest ships as source; nasm
  # assembles libjpeg-turbo's SIMD code.
  dpkg-dev googletest nasm
  # Running and testing: Wine, a virtual display, and fonts DirectWrite under Wine can use.
  wine wine64 xvfb xauth fonts-noto-core fonts-noto-cjk fonts-dejavu-core
  # Wine's media engine decodes through GStreamer: MP4, H.264 and AAC for the video host's tests.
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # The HTTP client's tests: a local HTTPS server with a TLS front for raw replies, and its certificates.
  nginx libnginx-mod-stream openssl
  # The name index benchmark's comparison: plocate over the same names (bench/plocate_compare.sh).
  plocate
  # The index daemon's tests read NTFS images that ntfs-3g's mkntfs and library make.
  ntfs-3g ntfs-3g-dev
  # The native build of the parsers (fuzz/): clang with libFuzzer and the sanitizers' run-time
  # libraries, llvm-symbolizer for their reports, and the host's own fmt, nlohmann-json, utf8proc and
  # GoogleTest, and the picture codecs and Markdown parser of the same Debian versions the cross
  # build compiles.
  clang-19 llvm-19 libfuzzer-19-dev libclang-rt-19-dev libfmt-dev nlohmann-json3-dev libutf8proc-dev libgtest-dev
  libgmock-dev libjpeg62-turbo-dev libwebp-dev libmd4c-dev
  # The cold start benchmark watches the X display for the first window (bench/cold_start.sh).
  libx11-dev
)
# With its recommended packages this one pulls in the win32-thread compilers, which take over the
# unsuffixed compiler names; it is installed on its own without them.
lean_packages=(libgcrypt-mingw-w64-dev)

missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f '${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

src_list=/etc/apt/sources.list.d/vumo-src.sources
need=$(missing "${packages[@]}" "${lean_packages[@]}")
if [ -n "$need" ] || [ ! -f "$src_list" ]; then
  if [ ! -f "$src_list" ]; then
    # The same archive as the machine's binary packages, for `apt-get source`.
    $sudo tee "$src_list" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  fi
  echo "setup: installing packages" >&2
  # Packages install their services without starting them (nginx would take port 80 on a machine
  # that only needs it for tests, and fails to install where no service can start): a policy that
  # denies every start, kept only while apt runs, unless the machine has one already.
  policy=/usr/sbin/policy-rc.d
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
    trap '$sudo rm -f "$policy"' EXIT
  fi
  $sudo apt-get update -q >/dev/null
  need=$(missing "${packages[@]}")
  [ -z "$need" ] || $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $need >/dev/null
  need=$(missing "${lean_packages[@]}")
  [ -z "$need" ] || $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $need >/dev/null
  [ "$(trap -p EXIT)" = "" ] || { $sudo rm -f "$policy"; trap - EXIT; }
fi

[ "${1:-}" != --packages ] || exit 0

cache=${VUMO_CACHE:-/var/cache/vumo}
[ -w "$(dirname "$cache")" ] || [ -w "$cache" ] || { $sudo mkdir -p "$cache"; $sudo chown "$(id -u):$(id -g)" "$cache"; }
VUMO_CACHE=$cache "$here/deps.sh"
