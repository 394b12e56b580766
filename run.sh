#!/usr/bin/env bash
# Installs what is needed, builds zscheck for Linux when needed, and runs it
# in the current directory with the given arguments. Quote the masks, so
# that the shell does not expand them:  run.sh '*.txt' '*.rtf' /V
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/scripts/install-deps.sh" run >&2
if [ ! -f "$here/build/CMakeCache.txt" ]; then
  (cd "$here" && cmake --preset native -DZSCHECK_TESTS=OFF) >&2
fi
cmake --build "$here/build" --target zscheck >&2
exec "$here/build/zscheck" "$@"
