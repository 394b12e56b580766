#!/usr/bin/env bash
# Times converting the benchmark tree, made all 8-bit, to UTF-8 with zscheck
# against a plain iconv loop, and writes its section of bench/RESULTS.md.
# Builds zscheck (build/) if needed and makes the corpus.
#
#   bench/convert.sh
#
# ZSCHECK=path: the zscheck to time, instead of the one built in build/.
# ZSCHECK_CORPUS=dir: where the corpus is made (default bench/corpus).
# ZSCHECK_CONVERT_PAIRS, ZSCHECK_CONVERT_DIRS: see bench/convert.py.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
zscheck=${ZSCHECK:-}
if [ -z "$zscheck" ]; then
  [ -f "$here/build/CMakeCache.txt" ] ||
    cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$here/build" --target zscheck >/dev/null
  zscheck=$here/build/zscheck
fi
command -v iconv >/dev/null || { echo "convert.sh: iconv is missing" >&2; exit 1; }
corpus=${ZSCHECK_CORPUS:-$here/bench/corpus}
python3 "$here/bench/make_corpus.py" "$corpus"
exec python3 "$here/bench/convert.py" "$(realpath "$zscheck")" "$corpus" "$here/bench/RESULTS.md"
