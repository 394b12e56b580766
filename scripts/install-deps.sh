#!/usr/bin/env bash
# Installs the Debian packages that zscheck needs.
#   install-deps.sh run    what building and running the Linux program needs
#   install-deps.sh test   also what every test of both targets needs
set -euo pipefail

what=${1:-run}
packages=(cmake ninja-build g++ make)
if [ "$what" = test ]; then
  # locales: the sources from which the terminal tests build a Latin-1 locale.
  packages+=(googletest g++-mingw-w64-x86-64 wine wine64 python3 procps util-linux coreutils locales time clang libclang-rt-14-dev)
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
