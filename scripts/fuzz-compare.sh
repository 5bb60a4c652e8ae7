#!/usr/bin/env bash
# Compares the executions a second of two builds of the fuzz targets. Each target of build A and
# build B runs at once, a core each, and then again with the cores swapped. Both runs are printed
# with the ratio B/A of their sums.
#
#   scripts/fuzz-compare.sh A_DIR B_DIR [SECONDS] [TARGET...]     (default 20 s, every target)
#
# A_DIR and B_DIR are fuzz build directories (build/fuzz of two checkouts, each configured by
# scripts/fuzz.sh). Each binary starts from the seeds its own build writes, with -seed=1 and the
# flags of scripts/fuzz.sh. Inputs are of full length from the start (-len_control=0), as they are
# through most of a long run. A_MAX_LEN and B_MAX_LEN set the longest input for every target; by
# default each target gets the length scripts/fuzz.sh gives it (builds from before the per-target
# lengths ran with 16384).
set -euo pipefail
if [ $# -lt 2 ]; then
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
# The build directories as given, from where the script was started.
a=$(realpath "$1")
b=$(realpath "$2")
seconds=${3:-20}
shift 2
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(links directory ttymap ini keyed direct lines codec)
fi

max_len() {
  case $1 in
    codec | ini | ttymap | links | layout) echo 4096 ;;
    *) echo 16384 ;;
  esac
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$a/bin/brimvale_fuzz_seeds" "$work/seeds-a" >/dev/null
"$b/bin/brimvale_fuzz_seeds" "$work/seeds-b" >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1

# run BUILD SEEDS TARGET MAX_LEN CPU OUT: one timed run from a fresh corpus; writes exec/s to OUT.
run() {
  local corpus
  corpus=$(mktemp -d "$work/corpus.XXXX")
  taskset -c "$5" "$1/bin/brimvale_$3_fuzz" "$corpus" "$2/$3" -max_total_time="$seconds" \
    -seed=1 -timeout=10 -rss_limit_mb=2048 -max_len="$4" -len_control=0 -print_final_stats=1 \
    >"$corpus.log" 2>&1 || true
  local executed
  executed=$(awk '/^stat::number_of_executed_units/ {print $2}' "$corpus.log")
  echo $((${executed:-0} / seconds)) >"$6"
}

printf '%-10s %12s %12s %12s %12s %8s\n' target "A run 1" "B run 1" "A run 2" "B run 2" "B/A"
for t in "${targets[@]}"; do
  la=${A_MAX_LEN:-$(max_len "$t")}
  lb=${B_MAX_LEN:-$(max_len "$t")}
  run "$a" "$work/seeds-a" "$t" "$la" 0 "$work/a1" &
  run "$b" "$work/seeds-b" "$t" "$lb" 1 "$work/b1" &
  wait
  run "$a" "$work/seeds-a" "$t" "$la" 1 "$work/a2" &
  run "$b" "$work/seeds-b" "$t" "$lb" 0 "$work/b2" &
  wait
  a1=$(cat "$work/a1") b1=$(cat "$work/b1") a2=$(cat "$work/a2") b2=$(cat "$work/b2")
  ratio=$(awk -v a=$((a1 + a2)) -v b=$((b1 + b2)) 'BEGIN { printf "%.1f", a ? b / a : 0 }')
  printf '%-10s %12s %12s %12s %12s %8s\n' "$t" "$a1" "$b1" "$a2" "$b2" "$ratio"
done
