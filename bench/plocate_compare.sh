#!/usr/bin/env bash
# The same substring queries as the index benchmark, answered by plocate over the same names:
# the benchmark writes every entry's path, plocate-build makes its database from that list, and
# each query runs many times through `plocate --basename --ignore-case --count` (the name index
# matches names, not paths, without regard to case). Prints both sets of figures and the ratio of
# the medians (plocate / ours).
#
#     bench/plocate_compare.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
runs=${2:-40}
command -v plocate-build >/dev/null || PATH=$PATH:/usr/sbin
command -v plocate-build >/dev/null || { echo "plocate is not installed (tools/setup.sh installs it)" >&2; exit 1; }

# Under Wine the build folder is drive V:, and the host's other folders are not reachable.
work=$(mktemp -d "$build/plocate-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$root/tools/wine-exec" "$build" "$build/bench/bench_index_query.exe" --runs "$runs" \
  --paths "V:\\$(basename "$work")\\paths.txt" 2>/dev/null | tr -d '\r' | tee "$work/ours.txt"
plocate-build --plaintext --require-visibility no "$work/paths.txt" "$work/plocate.db"
echo "plocate    $(wc -l < "$work/paths.txt") paths, database $(( $(stat -c %s "$work/plocate.db") / 1024 )) KiB"

# label in our report | plocate pattern
queries=(
  "3 letters exact|rep"
  "10 letters exact|screenshot"
  "extension|*.pdf"
  "no match|qzxv"
)
for q in "${queries[@]}"; do
  label=${q%%|*}
  pattern=${q#*|}
  samples=()
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    count=$(plocate --database "$work/plocate.db" --basename --ignore-case --count -- "$pattern" || true)
    samples+=($(( $(date +%s%N) - start )))
  done
  sorted=$(printf '%s\n' "${samples[@]}" | sort -n)
  p50=$(echo "$sorted" | awk -v n="$runs" 'NR == int(n * 0.50) + 1 { printf "%.2f", $1 / 1e6 }')
  p95=$(echo "$sorted" | awk -v n="$runs" 'NR == (int(n * 0.95) + 1 > n ? n : int(n * 0.95) + 1) { printf "%.2f", $1 / 1e6 }')
  ours=$(awk -v label="$label" 'index($0, "query      " label " ") == 1 { for (i = 1; i <= NF; ++i) if ($i == "p50") { print $(i + 1); exit } }' "$work/ours.txt")
  ratio=$(awk -v a="$p50" -v b="$ours" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  printf 'plocate    %-18s p50 %7s ms  p95 %7s ms  (%s matches)  plocate/ours %s\n' "$label" "$p50" "$p95" "$count" "$ratio"
done
