#!/usr/bin/env bash
# Runs every test of both targets: installs what is needed, then the CMake
# workflows (CMakePresets.json) one after the other: Linux, Linux under
# AddressSanitizer and UBSan, the parallel reading under ThreadSanitizer, the
# fuzz targets, Windows under wine, and the release packages, built and
# checked.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$here"
scripts/install-deps.sh test

for workflow in native asan tsan fuzz win packages; do
  echo "== $workflow =="
  cmake --workflow --preset "$workflow"
done
echo "== all tests passed =="
