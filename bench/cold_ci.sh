#!/usr/bin/env bash
# A cold CI run, timed: a fresh clone of a commit, an empty third-party cache and an empty compiler
# cache, and `.ci/run` pinned to the first CORES cores (or to a CPU list such as 4-5), as CI runs it
# on a machine of that many cores. Prints the load average before and after, each phase's wall time
# (tools/test reports them as it goes), the compiler's CPU time from the build logs, and the total.
#
#     bench/cold_ci.sh CORES [COMMIT] [WORK_DIR]
#
# COMMIT defaults to this checkout's HEAD; WORK_DIR (default a new folder in /tmp) keeps the clone,
# the caches and the full log (run.log) afterwards. The floor of a cold run is the third-party
# build plus one compile of each source divided among the cores: the sum of the build steps' times
# printed below, divided by CORES, shows how close the build phase comes to it.
#
# What it cannot make cold: the Debian packages (MinGW, Wine, clang) that tools/setup.sh installs
# stay installed, so a first run on a new machine also spends their download and install time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=${1:?usage: bench/cold_ci.sh CORES [COMMIT] [WORK_DIR]}
commit=$(git -C "$root" rev-parse "${2:-HEAD}")
work=${3:-$(mktemp -d /tmp/vumo-cold-ci.XXXXXX)}

if [[ $cores =~ ^[0-9]+$ ]]; then
  cpus=0-$((cores - 1))
else
  cpus=$cores
fi
ncores=$(taskset -c "$cpus" nproc)
mkdir -p "$work"
[ ! -e "$work/src" ] || { echo "cold_ci: $work/src exists; give an empty WORK_DIR" >&2; exit 1; }
git clone -q --no-local "$root" "$work/src"
git -C "$work/src" checkout -q "$commit"
rm -rf "$work/cache" "$work/ccache"
mkdir -p "$work/cache" "$work/ccache"

echo "cold CI of $(git -C "$work/src" log -1 --format='%h %s' | cut -c1-72)"
echo "cores: $cpus; work: $work"
echo "load average before: $(cat /proc/loadavg)"
start=$(date +%s)
status=0
# CI's environment: CI=true, no standard input, a cache of its own. The log keeps every line; the
# phase lines are shown as they come.
(cd "$work/src" && env CI=true VUMO_CACHE="$work/cache" CCACHE_DIR="$work/ccache" \
   taskset -c "$cpus" bash .ci/run </dev/null) >"$work/run.log" 2>&1 &
run=$!
tail -n +1 -f "$work/run.log" --pid=$run | grep --line-buffered -E '^(test: |deps: done)' || true
wait $run || status=$?
end=$(date +%s)
echo "load average after: $(cat /proc/loadavg)"

# Step times per build, from ninja's logs (start and end of each step, in milliseconds): on a quiet
# machine the sum is about what one core would spend; the longest steps are where to look next.
for dir in build build-native; do
  log=$work/src/$dir/.ninja_log
  [ -f "$log" ] || continue
  awk -v dir="$dir" 'NR > 1 { n++; s += ($2 - $1) / 1000 }
    END { printf "%s: %d steps, %.0f s of step time (%.1f s a step, floor on these cores %.0f s)\n",
          dir, n, s, n ? s / n : 0, s / cores }' cores="$ncores" "$log"
  awk 'NR > 1 { printf "%8.1f s  %s\n", ($2 - $1) / 1000, $4 }' "$log" | sort -rn | head -n 5
done
echo "cold CI: $((end - start)) s ($(( (end - start) / 60 )) min) on $cpus, exit $status; log: $work/run.log"
exit $status
