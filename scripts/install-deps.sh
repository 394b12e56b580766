#!/usr/bin/env bash
# Installs the Debian packages that zscheck needs.
#   install-deps.sh run      what building and running the Linux program needs
#   install-deps.sh package  also what scripts/package.sh needs
#   install-deps.sh test     also what every test of both targets and of the
#                            packages needs
set -euo pipefail

what=${1:-run}
packages=(cmake ninja-build g++ make)
if [ "$what" = package ] || [ "$what" = test ]; then
  # dpkg-dev and file: CPack computes the .deb's Depends with dpkg-shlibdeps.
  packages+=(g++-mingw-w64-x86-64 dpkg-dev file gzip)
fi
if [ "$what" = test ]; then
  # locales: the sources from which the terminal tests build a Latin-1 locale.
  packages+=(googletest wine wine64 python3 procps util-linux coreutils locales time clang libclang-rt-14-dev)
  # The checks of the packages: their contents, Debian's rules, the manual page.
  packages+=(lintian groff-base man-db unzip)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: these packages are missing; run as root to install them: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
