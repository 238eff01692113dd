#!/usr/bin/env bash
# Recycling's figures: 1,000 and 10,000 files and a folder of 10,000 files recycled into a fixture
# bin by the program and by SHFileOperationW, beside the bare record-and-rename calls (for the
# folder, its size walk; goal at most 1.5 times it), and the usage count of a bin of 10,000
# records cold and with its cache file (goal at most 0.1 times cold). Under Wine the build folder
# is drive V:, where the fixtures go; they are deleted at the end.
#
#     bench/recycle_bench.sh [BUILD_DIR] [--small-only]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
bench=$build/bench/bench_recycle.exe
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target bench_recycle)" >&2; exit 1; }
# Wine's server, desktop and services stay up for the whole run, so that no timing pays for
# starting them (the shell's recycling starts Wine's RPC service on its first use).
source "$root/tools/wine.sh"
vumo_wine_env "$build"
vumo_wine_up >/dev/null 2>&1
work=$(mktemp -d "$build/recycle-bench-XXXXXX")
trap 'rm -rf "$work"; vumo_wine_down' EXIT
echo "load average: $(cat /proc/loadavg)"
"$root/tools/wine-exec" "$build" "$bench" "V:\\$(basename "$work")" ${2:-} 2>/dev/null | tr -d '\r'
echo "load average: $(cat /proc/loadavg)"
