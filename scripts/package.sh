#!/usr/bin/env bash
# Builds the release packages of zscheck into dist/:
#   zscheck_<version>_<arch>.deb and zscheck-<version>-linux-<cpu>.tar.gz
#                                  from the Linux build (build-package/)
#   zscheck-<version>-win64.zip    from the Windows build (build-package-win/,
#                                  cross-built with mingw-w64)
#   SHA256SUMS                     the checksums of the three
# Both builds are Release builds of their own, without the tests, so that
# nothing of a developer's build directories goes into a package.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
scripts/install-deps.sh package >&2

# The date in the Debian changelog is that of the last commit, so that the
# same commit gives the same changelog.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git rev-parse --git-dir >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
fi

jobs=$(nproc)
rm -rf dist
mkdir dist

# build_packages <preset> <build directory> <package file pattern>...
build_packages() {
  local preset=$1 dir=$2
  shift 2
  cmake --preset "$preset" -B "$dir" -G Ninja -DZSCHECK_TESTS=OFF
  cmake --build "$dir" -j "$jobs"
  rm -rf "$dir/packages"
  cpack --config "$dir/CPackConfig.cmake" -B "$dir/packages"
  local pattern
  for pattern in "$@"; do
    # shellcheck disable=SC2086  # the pattern is meant to be expanded
    cp $dir/packages/$pattern dist/
  done
}

echo "== Linux packages =="
build_packages native build-package '*.deb' '*.tar.gz'
echo "== Windows package =="
build_packages win build-package-win '*.zip'

(cd dist && sha256sum -- *.deb *.tar.gz *.zip > SHA256SUMS)
echo "== dist/ =="
ls -l dist
