#!/usr/bin/env bash
# Measures the guess of the code page of 8-bit text: how often it names the
# right page, abstains or names a wrong one on a corpus made from the
# translation catalogues installed here (bench/codepages/evaluate.py), and
# how long it takes on 1 MiB (bench/codepages/guess_bench.cpp). Installs
# what the benchmarks need, builds build-bench/ if needed, and writes the
# section "Code pages of 8-bit text" of bench/RESULTS.md, keeping the rest.
#
#   bench/codepages/run.sh [--peers]
#
# --peers: uchardet names each sample too, for comparison.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
"$here/scripts/install-deps.sh" bench >/dev/null
. "$here/bench/build.sh"
build_bench codepage_guess codepage_bench
speed=$(mktemp)
trap 'rm -f "$speed"' EXIT
"$here/build-bench/bench/codepage_bench" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$speed"
exec python3 "$here/bench/codepages/evaluate.py" "$here/build-bench/bench/codepage_guess" \
  --speed "$speed" --results "$here/bench/RESULTS.md" "$@"
