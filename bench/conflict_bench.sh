#!/usr/bin/env bash
# Planning the names of a copy of 10,000 files into a folder of 10,000 names (none taken, every
# one taken, and the same again with the answers remembered), beside the floor of one listing of
# the destination and one look at each source. Goal: each plan under 1 s.
#
#     bench/conflict_bench.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec "$root/bench/wine_bench.sh" "${1:-$root/build}" bench_conflicts
