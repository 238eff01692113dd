#!/usr/bin/env bash
# Recycling's figures: 1,000 and 10,000 files and a folder of 10,000 files recycled into a fixture
# bin by the program and by SHFileOperationW, beside the bare record-and-rename calls (for the
# folder, its size walk; goal at most 1.5 times it), and the usage count of a bin of 10,000
# records cold and with its cache file (goal at most 0.1 times cold). --folder-only runs only the
# folder.
#
#     bench/recycle_bench.sh [BUILD_DIR] [--small-only | --folder-only]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec "$root/bench/wine_bench.sh" "${1:-$root/build}" bench_recycle ${2:-}
