#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time over its
# seed corpus (the fuzz preset's workflow).
#   fuzz/run.sh [seconds per target]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
cmake --preset fuzz -DZSCHECK_FUZZ_SECONDS="${1:-20}"
cmake --build --preset fuzz
ctest --preset fuzz
