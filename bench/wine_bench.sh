#!/usr/bin/env bash
# Runs one benchmark program under Wine between two readings of the load average, with a work
# folder of its own in the build folder (drive V: under Wine) given as its first argument and
# deleted at the end. Wine's server, desktop and services stay up for the whole run, so that no
# timing pays for starting them.
#
#     bench/wine_bench.sh BUILD_DIR TARGET [ARGUMENTS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
target=$2
shift 2
bench=$build/bench/$target.exe
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target $target)" >&2; exit 1; }
source "$root/tools/wine.sh"
vumo_wine_env "$build"
vumo_wine_up >/dev/null 2>&1
work=$(mktemp -d "$build/$target-XXXXXX")
trap 'rm -rf "$work"; vumo_wine_down' EXIT
echo "load average: $(cat /proc/loadavg)"
"$root/tools/wine-exec" "$build" "$bench" "V:\\$(basename "$work")" "$@" 2>/dev/null | tr -d '\r'
echo "load average: $(cat /proc/loadavg)"
