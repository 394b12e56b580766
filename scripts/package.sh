#!/usr/bin/env bash
# Builds the release packages of zscheck into dist/:
#   zscheck_<version>_<arch>.deb and zscheck-<version>-linux-<cpu>.tar.gz
#                                  from the Linux build (build-package/)
#   zscheck-<version>-win64.zip    from the Windows build (build-package-win/,
#                                  cross-built with mingw-w64)
#   SHA256SUMS                     the checksums of the three
#   zscheck.json                   a Scoop manifest of the ZIP
#   winget/manifests/...           the winget manifests of the ZIP
# Both builds are Release builds of their own, without the tests, so that
# nothing of a developer's build directories goes into a package.
#
#   package.sh [--release-url URL]
#
# URL is where the release's packages will lie (the manifests name the ZIP
# there); without it, and without ZSCHECK_RELEASE_URL, the manifests name a
# place of the project's home that stands for it until releases are
# published there.
set -euo pipefail

release_url=${ZSCHECK_RELEASE_URL:-}
while [ $# -gt 0 ]; do
  case "$1" in
    --release-url) release_url=${2:?--release-url needs a URL}; shift 2 ;;
    --release-url=*) release_url=${1#*=}; shift ;;
    *) echo "package.sh: unknown argument: $1" >&2; exit 2 ;;
  esac
done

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

echo "== manifests of the Windows package managers =="
# shellcheck source=/dev/null  # written by CMake (packaging/package_info.sh.in)
. build-package-win/package_info.sh
zip=zscheck-$ZSCHECK_VERSION-win64.zip
folder=${zip%.zip}
release_url=${release_url:-$ZSCHECK_HOMEPAGE/releases/download/v$ZSCHECK_VERSION}
url=${release_url%/}/$zip
sha=$(sha256sum "dist/$zip" | cut -d' ' -f1)

# Scoop: the ZIP's folder holds the program.
cat > dist/zscheck.json <<JSON
{
  "version": "$ZSCHECK_VERSION",
  "description": "$ZSCHECK_DESCRIPTION",
  "homepage": "$ZSCHECK_HOMEPAGE",
  "license": "$ZSCHECK_LICENSE",
  "url": "$url",
  "hash": "$sha",
  "extract_dir": "$folder",
  "bin": "zscheck.exe"
}
JSON

# winget: a version, an installer and a default-locale manifest, in the
# folder the winget-pkgs repository keeps them in. The ZIP holds a portable
# program, which winget puts on the PATH as "zscheck".
id=Zscheck.Zscheck
wdir=dist/winget/manifests/z/Zscheck/Zscheck/$ZSCHECK_VERSION
mkdir -p "$wdir"
common="PackageIdentifier: $id
PackageVersion: '$ZSCHECK_VERSION'"
cat > "$wdir/$id.yaml" <<YAML
$common
DefaultLocale: de-DE
ManifestType: version
ManifestVersion: 1.6.0
YAML
cat > "$wdir/$id.installer.yaml" <<YAML
$common
InstallerType: zip
NestedInstallerType: portable
NestedInstallerFiles:
  - RelativeFilePath: $folder\zscheck.exe
    PortableCommandAlias: zscheck
Installers:
  - Architecture: x64
    InstallerUrl: $url
    InstallerSha256: ${sha^^}
ManifestType: installer
ManifestVersion: 1.6.0
YAML
cat > "$wdir/$id.locale.de-DE.yaml" <<YAML
$common
PackageLocale: de-DE
Publisher: $ZSCHECK_PUBLISHER
PackageName: zscheck
PackageUrl: $ZSCHECK_HOMEPAGE
License: $ZSCHECK_LICENSE
ShortDescription: $ZSCHECK_DESCRIPTION
ManifestType: defaultLocale
ManifestVersion: 1.6.0
YAML
echo "== dist/ =="
find dist -type f | sort
