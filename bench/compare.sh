#!/usr/bin/env bash
# Times zscheck against cat, against the floor program (bench/floor.c: reading
# the same files and nothing else, with one reader and with two) and against
# general tools that answer the same question, on a generated corpus, and
# writes bench/RESULTS.md. Installs the peers, builds zscheck (build/) and the
# floor (build-bench/) if needed.
#
#   bench/compare.sh
#
# ZSCHECK=path: the zscheck to time, instead of the one built in build/.
# ZSCHECK_BENCH_RUNS=n: at least n runs of each command (default 7).
# ZSCHECK_BENCH_PAIRS=n: alternating pairs for the facts and the baseline (default 21).
# ZSCHECK_CORPUS=dir: where the corpus is made (default bench/corpus).
# ZSCHECK_BASELINE=path: an earlier zscheck that /T:1 is held against.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/install-deps.sh" bench >/dev/null
. "$here/bench/build.sh"
zscheck=$(zscheck_to_time)
if [ -n "${ZSCHECK_BASELINE:-}" ]; then
  ZSCHECK_BASELINE=$(realpath "$ZSCHECK_BASELINE")
  export ZSCHECK_BASELINE
fi
build_bench floor
corpus=${ZSCHECK_CORPUS:-$here/bench/corpus}
python3 "$here/bench/make_corpus.py" "$corpus"
exec python3 "$here/bench/compare.py" "$zscheck" "$here/build-bench/bench/floor" "$corpus" \
  "$here/bench/RESULTS.md"
