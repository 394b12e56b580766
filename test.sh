#!/usr/bin/env bash
# Runs every test of both targets: installs what is needed, builds Linux
# (build/) and Windows (build-win/, mingw-w64) and runs their test suites,
# the Windows one under wine; then builds the release packages into dist/
# and checks them.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$here"
scripts/install-deps.sh test

export WINEDEBUG=-all
jobs=$(nproc)

echo "== Linux =="
cmake --preset native -G Ninja
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Linux with AddressSanitizer and UndefinedBehaviorSanitizer =="
cmake --preset asan -G Ninja
cmake --build build-asan -j "$jobs"
ZSCHECK_SANITIZED=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== Fuzzing (libFuzzer, ${ZSCHECK_FUZZ_SECONDS:-20}s per target) =="
fuzz/run.sh "${ZSCHECK_FUZZ_SECONDS:-20}"

echo "== Windows (wine) =="
# One persistent wine server for all test runs instead of one per start.
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
# Wine's own background services start with the first program and keep its
# standard streams; start them here with none, or CTest would wait for ever
# on the output pipe of the first test. This also creates the wine prefix.
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
cmake --preset win -G Ninja
cmake --build build-win -j "$jobs"
ctest --test-dir build-win --output-on-failure

echo "== Packages =="
scripts/package.sh
tests/packaging/check_packages.sh build-win/tests/version_resource_check.exe

echo "== all tests passed =="
