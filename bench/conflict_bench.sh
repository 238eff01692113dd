#!/usr/bin/env bash
# Planning the names of a copy of 10,000 files into a folder of 10,000 names (none taken, every
# one taken, and the same again with the answers remembered), beside the floor of one listing of
# the destination and one look at each source. Goal: each plan under 1 s. Under Wine the build
# folder is drive V:, where the fixtures go; they are deleted at the end.
#
#     bench/conflict_bench.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
bench=$build/bench/bench_conflicts.exe
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target bench_conflicts)" >&2; exit 1; }
source "$root/tools/wine.sh"
vumo_wine_env "$build"
vumo_wine_up >/dev/null 2>&1
work=$(mktemp -d "$build/conflict-bench-XXXXXX")
trap 'rm -rf "$work"; vumo_wine_down' EXIT
echo "load average: $(cat /proc/loadavg)"
"$root/tools/wine-exec" "$build" "$bench" "V:\\$(basename "$work")" 2>/dev/null | tr -d '\r'
echo "load average: $(cat /proc/loadavg)"
