#!/usr/bin/env bash
# Runs one fuzz target for a bounded time over a fresh copy of its seeds; a
# finding fails the run, and the input that found it is left in
# <build>/findings/, to become a regular test afterwards.
#   run_target.sh <fuzzer> <seed directory> <build directory> <seconds>
set -euo pipefail

fuzzer=$1 seeds=$2 build=$3 seconds=$4
name=$(basename "$seeds")
work="$build/corpus-$name"
rm -rf "$work" && mkdir -p "$work" "$build/findings"
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/findings/$name-" -print_final_stats=1 "$work" "$seeds" \
  >"$build/fuzz-$name.out" 2>&1 || status=$?
grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|ERROR|SUMMARY|deadly|Test unit written' \
  "$build/fuzz-$name.out" || true
if [ "$status" -ne 0 ]; then
  echo "fuzz_$name found a fault (exit $status); see $build/findings/" >&2
  exit 1
fi
