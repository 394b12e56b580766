#!/usr/bin/env bash
# Times zscheck against the floors (reading the same bytes with cat) and
# against general tools that answer the same question, on a generated corpus,
# and writes bench/RESULTS.md. Installs the peers, builds zscheck if needed.
#
#   bench/compare.sh            (ZSCHECK_BENCH_RUNS=n for more runs)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/install-deps.sh" bench >/dev/null
[ -f "$here/build/CMakeCache.txt" ] ||
  cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build" --target zscheck >/dev/null
python3 "$here/bench/make_corpus.py" "${ZSCHECK_CORPUS:-$here/bench/corpus}"
exec python3 "$here/bench/compare.py" "$here/build/zscheck" "${ZSCHECK_CORPUS:-$here/bench/corpus}" \
  "$here/bench/RESULTS.md"
