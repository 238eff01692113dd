#!/bin/sh
# Maps the drives the file-operation engine's tests use into the build's Wine prefix:
#   drives.sh start BUILD_DIR   S: a folder on another file system than the prefix's (/dev/shm),
#                               T: an 8 MiB tmpfs volume that fills up for real (needs root),
#                               R: an empty folder whose recycle bin the tests make and fill, a
#                               volume of the mount manager's
#   drives.sh stop BUILD_DIR    unmaps them and unmounts the volume
# A drive that cannot be made is left out; the tests that need it say so and skip.
set -u
action=$1
build=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
dosdevices=$build/wine/prefix/dosdevices
base=/dev/shm/vumo-fileops-$(echo "$build" | md5sum | cut -c1-12)

# wine_drive LETTER [DIR]: maps (or with no DIR removes) a drive through Wine's mount manager,
# which gives it a volume name of its own; a bare link would be unknown to the mount manager that
# the harness keeps running for the whole run.
wine_drive() {
  bash -c 'source "$1/tools/wine.sh" && vumo_wine_env "$2" && shift 2 && exe=$(vumo_wine_tool wine-drive) && wine "$exe" "$@"' \
    _ "$root" "$build" "$@" </dev/null >/dev/null 2>&1
}

stop() {
  wine_drive r
  rm -f "$dosdevices/s:" "$dosdevices/t:" "$dosdevices/r:"
  if mountpoint -q "$base/full" 2>/dev/null; then
    umount "$base/full" 2>/dev/null || umount -l "$base/full" 2>/dev/null || true
  fi
  rm -rf "$base"
}

if [ "$action" = stop ]; then
  stop
  exit 0
fi

stop
[ -d "$dosdevices" ] || { echo "drives: no Wine prefix at $build/wine/prefix" >&2; exit 0; }
if mkdir -p "$base/other" 2>/dev/null; then
  touch "$base/other/vumo-test-drive"
  # Names Linux allows and Windows forbids: Wine lists them but cannot open them by name.
  for copy in 1 2; do
    mkdir -p "$base/other/bad-names-$copy"
    for name in 'q?x' 'trail.' 'space ' 'back\slash' 'fine.txt'; do
      printf 'bytes of %s' "$name" >"$base/other/bad-names-$copy/$name"
    done
  done
  ln -sfn "$base/other" "$dosdevices/s:"
fi
if mkdir -p "$base/bins" 2>/dev/null; then
  touch "$base/bins/vumo-test-drive"
  # The recycle bin's tests ask for the volume's name (its settings are kept under it).
  wine_drive r "$base/bins" || ln -sfn "$base/bins" "$dosdevices/r:"
fi
mkdir -p "$base/full"
if mount -t tmpfs -o size=8m tmpfs "$base/full" 2>/dev/null; then
  touch "$base/full/vumo-test-drive"
  ln -sfn "$base/full" "$dosdevices/t:"
else
  echo "drives: an 8 MiB volume cannot be mounted here (not root?); the full-volume tests skip" >&2
fi
exit 0
