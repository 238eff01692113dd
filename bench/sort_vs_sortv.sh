#!/usr/bin/env bash
# Times our sort of 100,000 names (natural order, folders first) under Wine beside GNU `sort -V`
# run natively on the very same names. The two orders differ; `sort -V` is only a speed anchor,
# and its time includes reading the names and starting the process.
#   bench/sort_vs_sortv.sh [BUILD_DIR]      (after building the bench_model target)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
exe="$build/bench/bench_model.exe"
[ -x "$exe" ] || { echo "build the bench_model target first" >&2; exit 1; }

# The build folder is drive V: under the harness's Wine.
names="$build/sort-names.txt"
"$root/tools/wine-exec" "$build" "$exe" '--write-names=V:\sort-names.txt' >/dev/null 2>&1
[ -s "$names" ] || { echo "the names were not written" >&2; exit 1; }

ours=$("$root/tools/wine-exec" "$build" "$exe" --benchmark_filter='sort_by_name_natural' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '/_median"?,/ { print $3 }')

best=
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  LC_ALL=C sort -V "$names" >/dev/null
  took=$(( ($(date +%s%N) - start) / 1000 ))
  if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
done
sortv=$(awk -v us="$best" 'BEGIN { print us / 1000 }')

echo "names:            $(wc -l <"$names")"
echo "ours (median):    $ours ms"
echo "sort -V (best):   $sortv ms"
awk -v a="$ours" -v b="$sortv" 'BEGIN { printf "ratio ours/sort -V: %.2f\n", a / b }'
