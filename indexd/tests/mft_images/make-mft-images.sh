#!/bin/sh
# Makes the NTFS images the master file table tests read, into OUT, once: mkntfs formats an empty
# image and a small program linked against libntfs-3g fills it, so that every record is written by
# ntfs-3g, not by us. Without the ntfs-3g tools (Debian: ntfs-3g ntfs-3g-dev) nothing is made and
# the tests that need the images skip.
#   make-mft-images.sh OUT SOURCE_DIR
set -eu
out=$1
src=$2
generator_source=$src/make_mft_image.cpp

mkntfs=$(command -v mkntfs || echo /usr/sbin/mkntfs)
if [ ! -x "$mkntfs" ] || [ ! -f /usr/include/ntfs-3g/volume.h ]; then
  echo "make-mft-images: ntfs-3g is not installed; the image tests will skip" >&2
  exit 0
fi
host_cxx=$(command -v g++ || command -v c++)

# Made again only when the generator or this script changes.
stamp=$(cat "$generator_source" "$0" | sha256sum | cut -c1-16)
[ -f "$out/$stamp.done" ] && exit 0

rm -rf "$out"
mkdir -p "$out"
"$host_cxx" -std=c++20 -O1 -o "$out/make_mft_image" "$generator_source" -lntfs-3g
truncate -s 48M "$out/mixed.img"
"$mkntfs" -F -Q -q -s 512 -c 4096 -L mixed "$out/mixed.img" >/dev/null 2>&1
"$out/make_mft_image" "$out/mixed.img" "$out/mixed.manifest" 2>"$out/make.log" || { cat "$out/make.log" >&2; exit 1; }
touch "$out/$stamp.done"
