#!/usr/bin/env bash
# Cold start as a user sees it: the time from starting a program to its first window mapped on
# the X display, for `vumo.exe FOLDER` and for a bare Win32 window (bench/bare_window.cpp, the
# floor), taking turns under the same Wine and display. Prints the medians and their ratio.
#
#     bench/cold_start.sh [BUILD_DIR] [RUNS]
#
# The watcher (bench/first_window.c) is a program of the build machine, built here with its C
# compiler and Xlib (Debian's libx11-dev, which tools/setup.sh installs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
runs=${2:-7}

cmake --build "$build" --target vumo bare_window >/dev/null
watcher=$build/bench/first_window
cc -O2 -Wall -Wextra "$root/bench/first_window.c" -o "$watcher" -lX11

source "$root/tools/wine.sh"
vumo_wine_env "$build"
vumo_wine_up
# The folder Vumo opens: a few files, so that its first window shows rows.
folder=$(mktemp -d "$build/cold-start-XXXXXX")
trap 'vumo_wine_down; rm -rf "$folder"' EXIT
for i in $(seq 20); do : >"$folder/file $i.txt"; done
mkdir "$folder/Documents" "$folder/Pictures"
vumo_wine_map k "$folder"

time_once() { "$watcher" wine "$@" 2>/dev/null | sed -n 's/^first_window_ms: //p'; }

# A first start of each makes what a first start makes (the settings, Wine's caches) and is not
# counted.
time_once "$build/app/vumo.exe" 'K:\' >/dev/null
time_once "$build/bench/bare_window.exe" >/dev/null

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
vumo_times=()
bare_times=()
for _ in $(seq "$runs"); do
  vumo_times+=("$(time_once "$build/app/vumo.exe" 'K:\')")
  bare_times+=("$(time_once "$build/bench/bare_window.exe")")
done

median() { printf '%s\n' "$@" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
vumo=$(median "${vumo_times[@]}")
bare=$(median "${bare_times[@]}")
echo "cold start to the first window mapped, median of $runs runs each"
echo "load average at the start: $load_start; at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "vumo.exe K:\\       ${vumo} ms   (runs: ${vumo_times[*]})"
echo "bare window        ${bare} ms   (runs: ${bare_times[*]})"
awk -v a="$vumo" -v b="$bare" 'BEGIN { if (b > 0) printf "ratio vumo / bare  %.2f\n", a / b }'
