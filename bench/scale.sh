#!/usr/bin/env bash
# A tree of many small files (default 1,000,000 in 1,000 directories): the run
# completes, and its peak RSS grows only with the number of listed lines.
# Runs zscheck over the same tree: once listing every file, once with a /F
# filter that lists none, and prints time and peak RSS of both and the
# memory per listed line. Where zscheck has the /T switch, the listing run is
# repeated with /T:1 (one reader). Then the same files as a list (/L, from
# find -print0), every entry a violation (/P:b flags ASCII and UTF-8 alike),
# JSON to a file. With 1,000,000 files every listing run and the list run
# are held against their target: a peak RSS of at most 64 MiB.
#   bench/scale.sh [files] [directory]
# ZSCHECK=path: the zscheck to run, instead of the one built in build/.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
files=${1:-1000000}
# A short place by default, so that the paths are about 40 characters long,
# as the memory target assumes (/tmp/zscheck-scale-1000000/d0000/f0000.txt).
tree=${2:-${TMPDIR:-/tmp}/zscheck-scale-$files}
target_kib=$((64 * 1024))
zs=${ZSCHECK:-$here/build/zscheck}
if [ -z "${ZSCHECK:-}" ] && [ ! -x "$zs" ]; then
  cmake -S "$here" -B "$here/build" -G Ninja >/dev/null
  cmake --build "$here/build" --target zscheck >/dev/null
fi
zs=$(realpath "$zs")

if [ ! -f "$tree/.complete" ]; then
  python3 - "$tree" "$files" <<'PY'
import os, sys
root, total = sys.argv[1], int(sys.argv[2])
per_dir = 1000
for d in range((total + per_dir - 1) // per_dir):
    path = os.path.join(root, "d%04d" % d)
    os.makedirs(path, exist_ok=True)
    for f in range(min(per_dir, total - d * per_dir)):
        with open(os.path.join(path, "f%04d.txt" % f), "wb") as out:
            out.write(b"a\xc3\xa4\r\n" if f % 3 else b"plain\r\n")
open(os.path.join(root, ".complete"), "w").close()
PY
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
log=$scratch/scale.log

# A zscheck without /T shows its help for the unknown switch and scans
# nothing, so /T counts as known only when a run with /T:1 wrote its log.
mkdir "$scratch/probe"
echo probe >"$scratch/probe/probe.txt"
(cd "$scratch/probe" && "$zs" /T:1 "/E:$scratch/probe.log" </dev/null >"$scratch/probe.out" 2>&1) || true
readers_switch=no
if grep -q probe.txt "$scratch/probe.log" 2>/dev/null && ! grep -q Syntax: "$scratch/probe.out"; then
  readers_switch=yes
fi

run() {  # label, listing (yes/no), switches...
  local label=$1 listing=$2
  shift 2
  (cd "$tree" && /usr/bin/time -f "%e s %M KiB" -o "$log.time" "$zs" "$@" \
    </dev/null >/dev/null) || true  # /P runs end with their status
  # The last line: GNU time reports a status other than 0 on a line before.
  read -r secs _ kib _ < <(tail -n 1 "$log.time")
  local verdict=""
  if [ "$listing" = yes ] && [ "$files" -eq 1000000 ]; then
    verdict=" (target at most $target_kib KiB: $([ "$kib" -le "$target_kib" ] && echo met || echo missed))"
  fi
  echo "$label: $secs s, peak RSS $kib KiB$verdict"
  last_kib=$kib
}
run "listed (zscheck /V)" yes /V "/E:$log"
listed_kib=$last_kib
if [ "$readers_switch" = yes ]; then
  run "listed (zscheck /V /T:1)" yes /V /T:1 "/E:$log"
else
  echo "listed (zscheck /V /T:1): not available, this zscheck has no /T switch"
fi
run "none listed (zscheck /V /F:R)" no /V /F:R "/E:$log"
none_kib=$last_kib
# The memory per line depends on its length, and so on where the tree lies.
sample=$tree/d0000/f0000.txt
awk -v a="$listed_kib" -v b="$none_kib" -v n="$files" -v l="${#sample}" \
  'BEGIN { printf "files: %d, paths of %d characters; RSS for listing them all: %.1f bytes per listed line\n", n, l, (a - b) * 1024 / n }'
(cd "$tree" && find . -name '*.txt' -print0 >"$scratch/list")
echo "list: $files entries, $(stat -c %s "$scratch/list") bytes"
run "list (zscheck /L /P:b /J:file)" yes "/L:$scratch/list" /P:b "/J:$scratch/out.jsonl"
