#!/usr/bin/env bash
# The file-operation engine's figures: 10,000 files of 4 KiB and one 2 GiB file copied by the plain
# route, by the fast copy (volume facts forced) and by CopyFileW one file at a time (the floor),
# next to native `cp -r` and Wine's `xcopy`; and the 10,000 files deleted for good next to Wine's
# `rd /s /q` and native `rm -rf`. Prints each time, the ratios the goals name, and the peak memory.
# Caches are warm: every source is read once before it is timed. Needs some 9 GiB free in the
# build folder for the large file and its copies, which are deleted at the end.
#
#     bench/fileops_bench.sh [BUILD_DIR] [--small-only]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
small_only=${2:-}
bench=$build/bench/bench_fileops.exe
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target bench_fileops)" >&2; exit 1; }

# One wineserver, desktop and set of Wine's services for the whole run, as the tests have: else
# every program timed here would pay for starting them, and the engine, which reaches the shell
# through COM, for starting Wine's RPC service as well.
source "$root/tools/wine.sh"
vumo_wine_env "$build"
vumo_wine_up >/dev/null 2>&1

# Under Wine the build folder is drive V:.
work=$(mktemp -d "$build/fileops-bench-XXXXXX")
trap 'rm -rf "$work"; vumo_wine_down' EXIT
win() { echo "V:\\$(basename "$work")\\$1" | sed 's#/#\\#g'; }
wine_run() { "$root/tools/wine-exec" "$build" "$@" 2>/dev/null | tr -d '\r'; }
seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N); echo "$end - $start" | bc; }

echo "load average: $(cat /proc/loadavg)"
mkdir -p "$work/small/tree"
head -c $((10000 * 4096)) /dev/urandom | (cd "$work/small/tree" && split -b 4096 -a 5 -d - f)
cat "$work"/small/tree/* >/dev/null
# Starts what the first copy by the shell starts once (Wine's RPC service), outside the timings.
mkdir -p "$work/warm/src" && echo warm >"$work/warm/src/f"
"$root/tools/wine-exec" "$build" "$bench" copy "$(win warm/src)" "$(win warm/dest)" >/dev/null 2>&1
rm -rf "$work/warm"

report() { # label ours theirs
  printf '%-34s %s\n' "$1" "$(echo "scale=2; $2 / $3" | bc)"
}

pick() { grep "^$1" | awk '{print $(NF-4)}'; }

small_copy() {
  echo "== 10,000 files of 4 KiB"
  cp_s=$(seconds cp -r "$work/small/tree" "$work/cp-small")
  xcopy_s=$(seconds "$root/tools/wine-exec" "$build" xcopy /E /I /Q "$(win small/tree)" "$(win xcopy-small)")
  echo "cp -r                  $cp_s s"
  echo "xcopy                  $xcopy_s s"
  ours=$(wine_run "$bench" copy "$(win small/tree)" "$(win ours-small)")
  echo "$ours"
  plain=$(echo "$ours" | pick "plain route copy")
  fast=$(echo "$ours" | pick "fast copy")
  floor=$(echo "$ours" | pick "floor: CopyFileW")
  report "plain route / xcopy (goal 0.75)" "$plain" "$xcopy_s"
  report "fast copy / xcopy (goal 0.6)" "$fast" "$xcopy_s"
  report "plain route / floor" "$plain" "$floor"
  report "fast copy / floor" "$fast" "$floor"

  echo "== deleting the 10,000 files"
  cp -r "$work/small/tree" "$work/del-ours"
  cp -r "$work/small/tree" "$work/del-floor"
  cp -r "$work/small/tree" "$work/del-rd"
  cp -r "$work/small/tree" "$work/del-rm"
  rd_s=$(seconds "$root/tools/wine-exec" "$build" cmd /c rd /s /q "$(win del-rd)")
  rm_s=$(seconds rm -rf "$work/del-rm")
  echo "rd /s /q               $rd_s s"
  echo "rm -rf                 $rm_s s"
  ours=$(wine_run "$bench" delete "$(win del-ours)" "$(win del-floor)")
  echo "$ours"
  deleted=$(echo "$ours" | pick "permanent delete")
  floor=$(echo "$ours" | pick "floor: DeleteFileW")
  report "delete / rd /s /q (goal 0.5)" "$deleted" "$rd_s"
  report "delete / floor" "$deleted" "$floor"
  rm -rf "$work/cp-small" "$work/xcopy-small" "$work/ours-small" "$work"/del-*
}

# One file of 2 GiB. Writing that much leaves the system's cache with gigabytes still to write
# out, which slows whatever runs next: every copy here starts after `sync`, runs in a process of its
# own, and is deleted before the next one; the four copies run twice, in one order and then in
# the reverse one, and each figure is the mean of its two runs.
large_copy() {
  echo "== one file of 2 GiB"
  mkdir -p "$work/large"
  head -c $((2 * 1024 * 1024 * 1024)) /dev/urandom >"$work/large/big.bin"
  cat "$work/large/big.bin" >/dev/null
  cp_s=$(seconds cp "$work/large/big.bin" "$work/cp-big.bin")
  rm -f "$work/cp-big.bin"
  echo "cp                     $cp_s s"
  declare -A total=([xcopy]=0 [plain]=0 [fast]=0 [floor]=0)
  local route order t
  for order in "xcopy plain fast floor" "floor fast plain xcopy"; do
    for route in $order; do
      sync
      if [ "$route" = xcopy ]; then
        mkdir -p "$work/xcopy-large"
        t=$(seconds "$root/tools/wine-exec" "$build" xcopy /Q /Y "$(win large/big.bin)" "$(win xcopy-large)\\")
        rm -rf "$work/xcopy-large"
      else
        line=$(wine_run "$bench" copy "$(win large/big.bin)" "$(win ours-large-$route)" "$route" | grep -E "^(plain route copy|fast copy|floor: CopyFileW)")
        t=$(awk '{print $(NF-4)}' <<<"$line")
        rm -rf "$work/ours-large-$route"
      fi
      printf '%-22s %s s\n' "$route" "$t"
      total[$route]=$(echo "${total[$route]} + $t" | bc)
    done
  done
  for route in xcopy plain fast floor; do
    printf '%-22s %s s (mean of both orders)\n' "$route" "$(echo "scale=3; ${total[$route]} / 2" | bc)"
  done
  report "plain route / xcopy (goal 1.0)" "${total[plain]}" "${total[xcopy]}"
  report "fast copy / xcopy (goal 0.6)" "${total[fast]}" "${total[xcopy]}"
  report "plain route / floor" "${total[plain]}" "${total[floor]}"
  report "fast copy / floor" "${total[fast]}" "${total[floor]}"
  rm -rf "$work/large"
}

small_copy
[ "$small_only" = --small-only ] || large_copy
echo "load average: $(cat /proc/loadavg)"
