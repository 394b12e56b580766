#!/usr/bin/env bash
# Installs the Debian packages that zscheck needs; the one list of them.
#   install-deps.sh run      what building and running the Linux program needs
#   install-deps.sh package  also what scripts/package.sh needs
#   install-deps.sh test     also what every test of both targets and of the
#                            packages needs
#   install-deps.sh bench    what the benchmarks in bench/ need
set -euo pipefail

what=${1:-run}
packages=(cmake ninja-build g++ make)
case "$what" in
  package | test)
    # dpkg-dev and file: CPack computes the .deb's Depends with dpkg-shlibdeps.
    packages+=(g++-mingw-w64-x86-64 dpkg-dev file gzip) ;;&
  test)
    # locales: the sources from which the terminal tests build a Latin-1 locale.
    packages+=(googletest wine wine64 python3 procps util-linux coreutils locales time clang)
    # The checks of the packages: their contents, Debian's rules, the manual page.
    packages+=(lintian groff-base man-db unzip)
    # The reports for CI: the commit-hook framework that runs this
    # repository's hook.
    packages+=(pre-commit)
    # The check of the package managers' manifests reads YAML.
    packages+=(python3-yaml)
    # The conversion's tests set and read extended attributes and ACLs.
    packages+=(attr acl) ;;
  bench)
    # The peers and the timing tools, and Google Benchmark for the kernels.
    packages+=(hyperfine moreutils uchardet enca file time python3 libbenchmark-dev)
    # msgunfmt, for the corpus of bench/codepages/ from the translation catalogues.
    packages+=(gettext) ;;
esac

# Installs what of the given packages is missing.
install() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: these packages are missing; run as root to install them: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
}

install "${packages[@]}"
if [ "$what" = test ]; then
  # The sanitizer and fuzzer runtime of the very clang that Debian's default
  # clang package brought.
  install "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
  # The SARIF validator the report tests run: Microsoft's multitool, from
  # the npm registry (with the npm of the machine, else Debian's).
  command -v npm >/dev/null || install npm
  sarif_tool=@microsoft/sarif-multitool
  if ! npm ls -g "$sarif_tool" >/dev/null 2>&1; then
    npm install -g --no-fund --no-audit "$sarif_tool@5.7.0" >&2
  fi
  # Its package marks the program executable in a script that npm may not
  # run.
  find "$(npm root -g)/$sarif_tool" -name Sarif.Multitool -type f -exec chmod u+x {} +
fi
