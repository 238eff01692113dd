#!/usr/bin/env bash
# Makes the pictures of bench_media outside the checkout (default /work/bench-data/media):
#   photos/  1,000 photos of 4000 x 3000: 20 pictures, each copied 50 times with other EXIF tags
#   dims/    10,000 JPEGs with EXIF
# Uses ImageMagick and exiftool from Debian's packages (installed when missing). Run once; later
# runs keep what is there.
set -euo pipefail
out=${1:-/work/bench-data/media}
need=()
for p in imagemagick libimage-exiftool-perl; do
  dpkg-query -W -f '${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null
fi
convert=/usr/bin/convert
mkdir -p "$out/photos" "$out/dims"
if [ ! -f "$out/photos/.done" ]; then
  for i in $(seq -w 1 20); do
    $convert -size 4000x3000 -seed "$i" plasma:fractal -blur 0x1 -quality 90 "$out/photos/base-$i.jpg"
    exiftool -q -overwrite_original -Make=MAKER -Model="Maker M1" -ExposureTime=1/250 -FNumber=2.8 -ISO=100 \
      "$out/photos/base-$i.jpg"
    for c in $(seq -w 1 50); do
      cp "$out/photos/base-$i.jpg" "$out/photos/photo-$i-$c.jpg"
    done
    # Each copy gets its own date, so that no two files are the same bytes.
    exiftool -q -overwrite_original "-DateTimeOriginal<\${FileName;s/photo-(\\d+)-(\\d+)\\.jpg/2023:01:01 12:\$1:\$2/}" \
      "$out/photos"/photo-"$i"-*.jpg
    rm "$out/photos/base-$i.jpg"
  done
  touch "$out/photos/.done"
fi
if [ ! -f "$out/dims/.done" ]; then
  $convert -size 640x480 plasma:fractal -quality 85 "$out/dims/base.jpg"
  exiftool -q -overwrite_original -Make=MAKER -Model="Maker M1" -LensModel="50mm" -ExposureTime=1/60 -FNumber=4 \
    -ISO=200 -DateTimeOriginal="2022:05:06 07:08:09" -Orientation#=6 "$out/dims/base.jpg"
  for i in $(seq -w 1 10000); do cp "$out/dims/base.jpg" "$out/dims/p$i.jpg"; done
  rm "$out/dims/base.jpg"
  touch "$out/dims/.done"
fi
echo "$out"
