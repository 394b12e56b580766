#!/usr/bin/env bash
# A tree of many small files (default 1,000,000 in 1,000 directories): the run
# completes, and its peak RSS grows only with the number of listed lines.
# Runs zscheck twice over the same tree: once listing every file, once with
# a /F filter that lists none, and prints time and peak RSS of both and the
# memory per listed line.
#   bench/scale.sh [files] [directory]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
files=${1:-1000000}
tree=${2:-$here/bench/corpus/scale-$files}
zs=$here/build/zscheck
[ -x "$zs" ] || { cmake -S "$here" -B "$here/build" -G Ninja >/dev/null; cmake --build "$here/build" --target zscheck >/dev/null; }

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

log=$(mktemp -d)/scale.log
run() {  # label, switches...
  local label=$1
  shift
  cd "$tree"
  /usr/bin/time -f "%e s %M KiB" -o "$log.time" "$zs" /V "$@" "/E:$log" </dev/null >/dev/null
  read -r secs _ kib _ <"$log.time"
  echo "$label: $secs s, peak RSS $kib KiB"
  eval "${label}_kib=$kib"
}
run listed
run none /F:R
lines=$((files))
awk -v a="$listed_kib" -v b="$none_kib" -v n="$lines" \
  'BEGIN { printf "files: %d; RSS for listing them all: %.1f bytes per listed line\n", n, (a - b) * 1024 / n }'
rm -rf "$(dirname "$log")"
