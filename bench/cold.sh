#!/usr/bin/env bash
# Times zscheck on a tree that is not in memory: the page cache is dropped
# before every run. Compares zscheck's default (readers added while they
# wait on the device), /T:1 and /T:16 with the floor program (bench/floor.c)
# and 1, 2 and 16 readers, in alternating rounds, and the default against a
# baseline zscheck on warm runs in pairs; writes its section of
# bench/RESULTS.md.
#
#   bench/cold.sh
#
# Needs root, which dropping the page cache takes; without it, it says so
# and does nothing.
# ZSCHECK=path: the zscheck to time, instead of the one built in build/.
# ZSCHECK_BASELINE=path: the zscheck whose default the warm pairs hold the
#   new default against (without it, the warm pairs are left out).
# ZSCHECK_COLD_TREE=dir: the tree (default: the generated 50,000 files; for
#   example /usr/share).
# ZSCHECK_COLD_ROUNDS=n: rounds of every command (default 5).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ ! -w /proc/sys/vm/drop_caches ]; then
  echo "cold.sh: dropping the page cache needs root (/proc/sys/vm/drop_caches); nothing timed" >&2
  exit 0
fi
"$here/scripts/install-deps.sh" bench >/dev/null
. "$here/bench/build.sh"
zscheck=$(zscheck_to_time)
build_bench floor
corpus=${ZSCHECK_CORPUS:-$here/bench/corpus}
python3 "$here/bench/make_corpus.py" "$corpus"
tree=${ZSCHECK_COLD_TREE:-}
if [ -z "$tree" ]; then
  python3 "$here/bench/make_corpus.py" "$corpus" --cold
  tree=$corpus/coldtree
fi
exec python3 "$here/bench/cold.py" "$zscheck" "$here/build-bench/bench/floor" \
  "$tree" "$corpus" "$here/bench/RESULTS.md"
