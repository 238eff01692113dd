#!/usr/bin/env bash
# The thumbnail and picture-facts figures: bench_media over the folders that
# bench/make-media-bench-data.sh makes (made first when missing), with the load average before and
# after. The data folder is mapped as drive M: of the build's Wine prefix for the run.
#
#     bench/media_bench.sh [BUILD_DIR] [DATA_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
data=${2:-/work/bench-data/media}
bench=$build/bench/bench_media.exe
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target bench_media)" >&2; exit 1; }
"$root/bench/make-media-bench-data.sh" "$data" >/dev/null

source "$root/tools/wine.sh"
vumo_wine_env "$build"
[ "$(cat "$WINEPREFIX/.vumo-ready" 2>/dev/null)" = "$vumo_wine_prefix_recipe" ] || vumo_wine_prefix
vumo_wine_map m "$data"
trap 'rm -f "$WINEPREFIX/dosdevices/m:"' EXIT

echo "load average: $(cat /proc/loadavg)"
for mode in "thumbs M:\\photos" "dims M:\\dims" overhead; do
  # shellcheck disable=SC2086 # the mode and its folder are two arguments
  "$root/tools/wine-exec" "$build" "$bench" $mode 2>/dev/null | tr -d '\r'
done
echo "load average: $(cat /proc/loadavg)"
