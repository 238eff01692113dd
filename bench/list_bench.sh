#!/usr/bin/env bash
# The list benchmark beside its floor, in one run: `vumo.exe --bench list` and list_floor.exe (the
# bare system calls of the same work: FindFirstFileExW, LCMapStringEx keys and qsort) list and
# sort the same folder of 100,000 entries under the same Wine, taking turns, and the medians of
# both are printed with their ratio. The sorted orders must agree (the order digests).
#
#     bench/list_bench.sh [BUILD_DIR] [RUNS] [FOLDER]
#
# FOLDER (a Linux path, default BUILD_DIR/bench-list) is filled by the first run when it holds
# fewer than 100,000 entries: under Wine that takes some 25 minutes, once. Keep it outside the
# build folder to keep it across builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
runs=${2:-5}
folder=${3:-$build/bench-list}
mkdir -p "$folder"
folder=$(realpath "$folder")

cmake --build "$build" --target vumo list_floor >/dev/null
source "$root/tools/wine.sh"
vumo_wine_env "$build"
vumo_wine_up
trap vumo_wine_down EXIT
# The folder's parent is drive L: for both programs.
vumo_wine_map l "$(dirname "$folder")"
target="L:\\$(basename "$folder")"

run() { wine "$@" </dev/null 2>/dev/null | tr -d '\r'; }
value() { sed -n "s/^$1: //p" <<<"$2"; }

# A first run fills the folder if need be, and warms the file system's caches for both.
first=$(run "$build/app/vumo.exe" --bench list "$target")
[ "$(value items "$first")" -ge 100000 ] || { echo "the folder was not filled:"; echo "$first"; exit 1; } >&2
run "$build/bench/list_floor.exe" "$target" >/dev/null

declare -A samples
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
digest_vumo=
digest_floor=
for _ in $(seq "$runs"); do
  for program in vumo floor; do
    if [ $program = vumo ]; then
      out=$(run "$build/app/vumo.exe" --bench list "$target")
      digest_vumo=$(value order_digest "$out")
    else
      out=$(run "$build/bench/list_floor.exe" "$target")
      digest_floor=$(value order_digest "$out")
    fi
    items=$(value items "$out")
    peak=$(value peak_working_set_bytes "$out")
    start=$(value start_working_set_bytes "$out")
    samples[$program,enumerate]+="$(value list_enumerate_ms "$out") "
    samples[$program,sort]+="$(value list_sort_ms "$out") "
    samples[$program,keys]+="$(value list_sort_keys_ms "$out") "
    samples[$program,order]+="$(awk -v s="$(value list_sort_ms "$out")" -v k="$(value list_sort_keys_ms "$out")" 'BEGIN { printf "%.1f", s - k }') "
    samples[$program,total]+="$(value list_total_ms "$out") "
    samples[$program,peak]+="$(awk -v b="$peak" 'BEGIN { printf "%.1f", b / 1048576 }') "
    samples[$program,entry]+="$(awk -v p="$peak" -v s="$start" -v n="$items" 'BEGIN { printf "%.0f", (p - s) / n }') "
  done
done

median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "list benchmark: $items entries in $folder, median of $runs runs each"
echo "load average at the start: $load_start; at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-34s %10s %10s %7s\n' "" vumo floor ratio
for row in "enumerate ms|enumerate" "sort ms|sort" "  of which keys ms|keys" "  of which order ms|order" "total ms|total" "peak working set MB|peak" \
    "bytes per entry (peak - start)|entry"; do
  label=${row%%|*}
  key=${row#*|}
  ours=$(median "${samples[vumo,$key]}")
  floor=$(median "${samples[floor,$key]}")
  printf '%-34s %10s %10s %7s\n' "$label" "$ours" "$floor" "$(awk -v a="$ours" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')"
done
if [ "$digest_vumo" = "$digest_floor" ]; then
  echo "sorted order: the same ($digest_vumo)"
else
  echo "sorted order: DIFFERENT (vumo $digest_vumo, floor $digest_floor)"
  exit 1
fi
