# The native build (fuzz/CMakeLists.txt): the portable sources built for this machine with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, their tests and the fuzz targets.
#   vumo_native_configure     sets NATIVE_DIR, configures when needed (after tools/setup.sh)
#   vumo_native_fuzz T S      fuzzes target T for S seconds; a crash, leak, hang or failed check
#                             prints the reproducer and fails
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
NATIVE_DIR=${VUMO_NATIVE_DIR:-$root/build-native}
export CCACHE_BASEDIR=$root
# As in tools/build.sh: the compiler's dependency file, not a second preprocessor run, on a miss.
export CCACHE_DEPEND=true
# The sanitizers' reports name functions, files and lines.
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-19/bin/llvm-symbolizer

vumo_native_configure() {
  local werror=${VUMO_WERROR:-ON}
  cmake -G Ninja -S "$root/fuzz" -B "$NATIVE_DIR" -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
    -DVUMO_WERROR=$werror >/dev/null
}

vumo_native_fuzz() {
  local target=$1 seconds=$2
  local work=$NATIVE_DIR/fuzz-work/$target
  # The corpus grown by this run stays in the build folder; the repository keeps the seeds.
  mkdir -p "$work/corpus" "$work/artifacts"
  local log=$work/log.txt
  if ! (cd "$work" && "$NATIVE_DIR/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
      "$work/corpus" "$root/fuzz/corpus/$target") >"$log" 2>&1; then
    echo "fuzz: $target failed; its log ($log) ends:" >&2
    tail -n 60 "$log" >&2
    local artifact
    for artifact in "$work"/artifacts/*; do
      [ -f "$artifact" ] || continue
      echo "fuzz: reproducer $artifact ($(stat -c %s "$artifact") bytes):" >&2
      head -c 4096 "$artifact" | od -A x -t x1z | head -n 64 >&2
      echo "fuzz: run it again with: $NATIVE_DIR/fuzz_$target $artifact" >&2
    done
    return 1
  fi
  local stats
  stats=$(grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|slowest_unit_time_sec|peak_rss_mb)' "$log" | \
    sed 's/^stat:://' | tr -s ' ' | tr '\n' ' ')
  local cov
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9]+[a-zA-Z]*' "$log" | tail -n 1)
  echo "fuzz: $target ${seconds}s: $cov; $stats"
}
