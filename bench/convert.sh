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
. "$here/bench/build.sh"
zscheck=$(zscheck_to_time)
command -v iconv >/dev/null || { echo "convert.sh: iconv is missing" >&2; exit 1; }
corpus=${ZSCHECK_CORPUS:-$here/bench/corpus}
python3 "$here/bench/make_corpus.py" "$corpus"
exec python3 "$here/bench/convert.py" "$zscheck" "$corpus" "$here/bench/RESULTS.md"
