#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time over its
# seed corpus. Any finding fails the run; the input that found it is left in
# build-fuzz/findings/ and belongs in a regular test afterwards.
#   fuzz/run.sh [seconds per target]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-20}
build="$here/build-fuzz"

CXX=clang++ CC=clang cmake -S "$here" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZSCHECK_FUZZ=ON -DZSCHECK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

mkdir -p "$build/findings"
for target in "$here"/fuzz/corpus/*/; do
  name=$(basename "$target")
  work="$build/corpus-$name"
  rm -rf "$work" && mkdir -p "$work"
  echo "== fuzz_$name: ${seconds}s =="
  status=0
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/findings/$name-" -print_final_stats=1 "$work" "$target" \
    >"$build/fuzz-$name.out" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|ERROR|SUMMARY|deadly|Test unit written' \
    "$build/fuzz-$name.out" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz_$name found a fault (exit $status); see $build/findings/" >&2
    exit 1
  fi
done
