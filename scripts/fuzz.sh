#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz), writes their seed corpora with the host
# builder, and runs each target for a bounded time. Fails on the first crash, leak, timeout or
# sanitizer report (libFuzzer exits non-zero and leaves crash-*/leak-*/timeout-* in the artifact
# directory).
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]      (default 60 s, every target)
#
# Corpora grow in build/fuzz/corpus/<target> and are kept between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=build/fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRIMVALE_FUZZ=ON -DBRIMVALE_BUILD_TESTS=OFF -DBRIMVALE_BUILD_BENCH=OFF \
  -DBRIMVALE_BUILD_APP=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  # Every target this build has (fuzz/CMakeLists.txt leaves out those whose code or libraries
  # are missing).
  mapfile -t targets <"$build/fuzz_targets.txt"
fi
build_targets=(brimvale_fuzz_seeds)
for t in "${targets[@]}"; do build_targets+=("brimvale_${t}_fuzz"); done
cmake --build "$build" --target "${build_targets[@]}"

seeds="$build/seeds"
rm -rf "$seeds"
"$build/bin/brimvale_fuzz_seeds" "$seeds"

# The longest input a target is given. Text read line by line or record by record (the codec's
# text, the ini, the terminal map, the links records, a layout file) shows every case well within
# 4 KB, and the fuzzer runs several times as many inputs in the same time; file images (a
# directory, an index, a direct file, the tables' data file) and LINE records keep 16 KB.
max_len() {
  case $1 in
    codec | ini | ttymap | links | layout) echo 4096 ;;
    *) echo 16384 ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  artifacts="$build/artifacts/$t/"
  mkdir -p "$corpus" "$artifacts"
  log="$build/artifacts/$t.log"
  echo "=== fuzz $t for ${seconds}s"
  if "$build/bin/brimvale_${t}_fuzz" "$corpus" "$seeds/$t" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$t")" -artifact_prefix="$artifacts" \
      -print_final_stats=1 >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" | tr '\n' ' '
    echo
  else
    echo "!!! $t failed; see $log"
    tail -40 "$log"
    status=1
  fi
done
exit $status
