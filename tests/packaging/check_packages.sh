#!/usr/bin/env bash
# Checks the packages that scripts/package.sh left in dist/:
#   - exactly the three packages and SHA256SUMS, and the sums match;
#   - the file list of each package and of cmake --install, and the .deb's
#     control fields;
#   - the .deb unpacked into a scratch root: its zscheck shows the help and
#     checks files, its manual page renders without a groff warning and is
#     found by man;
#   - lintian on the .deb reports no error;
#   - the ZIP's texts are its sources in UTF-8 with CR LF, and its
#     zscheck.exe shows the help under wine;
#   - the version resource and the manifest of the ZIP's zscheck.exe, read
#     by version_resource_check under wine;
#   - the Scoop and winget manifests: the ZIP's version and SHA-256, and the
#     fields each package manager requires.
#
#   check_packages.sh <version_resource_check.exe>
#
# Run it after scripts/package.sh, with WINEPREFIX set (test.sh does both).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
probe=${1:?usage: check_packages.sh <version_resource_check.exe>}
dist=$here/dist
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$here/build-package/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb=zscheck_${version}_${arch}.deb
tgz=zscheck-${version}-linux-$(uname -m).tar.gz
zip=zscheck-${version}-win64.zip
export WINEDEBUG=-all

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
passed=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passed=$((passed + 1)); }
# same <what> <expected> <actual>
same() {
  if [ "$2" = "$3" ]; then
    pass "$1"
  else
    fail "$1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") || true
  fi
}

echo "== dist/ (version $version) =="
same "dist/ holds the three packages, SHA256SUMS and the manifests" \
  "$(printf '%s\n' SHA256SUMS "$deb" "$tgz" "$zip" winget zscheck.json | sort)" "$(ls "$dist" | sort)"
if (cd "$dist" && sha256sum --quiet -c SHA256SUMS) && [ "$(wc -l <"$dist/SHA256SUMS")" -eq 3 ]; then
  pass "SHA256SUMS covers the three packages and matches"
else
  fail "SHA256SUMS"
fi

echo "== $deb =="
same "file list of the .deb" \
  "-rwxr-xr-x root/root ./usr/bin/zscheck
-rw-r--r-- root/root ./usr/share/doc/zscheck/README.md
-rw-r--r-- root/root ./usr/share/doc/zscheck/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/zscheck/copyright
-rw-r--r-- root/root ./usr/share/man/man1/zscheck.1.gz" \
  "$(dpkg-deb -c "$dist/$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | sort -k3)"
field() { dpkg-deb -f "$dist/$deb" "$1"; }
# shows_help <what> <banner> <syntax line> <command...>: the command run with
# /? in the scratch directory shows both lines and ends with exit code 0.
shows_help() {
  local what=$1 banner=$2 syntax=$3 help status
  shift 3
  help=$(cd "$scratch" && "$@" '/?' </dev/null) && status=0 || status=$?
  if [ "$status" -eq 0 ] && grep -qF "$banner" <<<"$help" && grep -qF "$syntax" <<<"$help"; then
    pass "$what shows banner and help, exit code 0"
  else
    fail "$what (exit code $status):"
    printf '%s\n' "$help"
  fi
}
same "Package, Version, Architecture, Section, Priority, Recommends" \
  "zscheck $version $arch utils optional xdg-utils" \
  "$(field Package) $(field Version) $(field Architecture) $(field Section) $(field Priority) $(field Recommends)"
if [[ "$(field Depends)" =~ ^libc6\ \(\>=\ [0-9.]+\)$ ]]; then
  pass "Depends computed from the program: $(field Depends)"
else
  fail "Depends is \"$(field Depends)\", not the computed libc6 (>= ...)"
fi
if [[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]]; then
  pass "Maintainer: $(field Maintainer)"
else
  fail "Maintainer \"$(field Maintainer)\" is not \"Name <address>\""
fi
if [ "$(field Description | head -n1)" = "tell in which character set text files are stored" ] &&
  [ "$(field Description | wc -l)" -gt 3 ]; then
  pass "Description with synopsis and long text"
else
  fail "Description"
fi

root=$scratch/root
dpkg -x "$dist/$deb" "$root"
shows_help "the installed zscheck /?" "zscheck V$version ($version Linux)" \
  'Syntax: zscheck [Indatei ...] [/E:Logdatei] [/F:Format] [/V] [/?|/H]' \
  "$root/usr/bin/zscheck"
mkdir "$scratch/files"
printf 'caf\xc3\xa9\n' >"$scratch/files/utf8.txt"
printf 'caf\xe9\n' >"$scratch/files/latin1.txt"
(cd "$scratch/files" && LC_ALL=C.UTF-8 "$root/usr/bin/zscheck" '*.txt' "/E:$scratch/result" </dev/null >/dev/null)
same "the installed zscheck checks files and writes the log" \
  "$(printf '\xef\xbb\xbfText: "%s/files/latin1.txt"\r\nUTF-8: "%s/files/utf8.txt"\r\n\r\nGefundene Dateien: 2  |  Fehler: 0\r' "$scratch" "$scratch")" \
  "$(cat "$scratch/result.log")"

page=$root/usr/share/man/man1/zscheck.1.gz
warnings=$(zcat "$page" | groff -ww -man -Tutf8 -z 2>&1)
if [ -z "$warnings" ]; then pass "groff -ww -man: no warnings"; else fail "groff -ww -man:"; echo "$warnings"; fi
warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
if [ -z "$warnings" ]; then pass "man -l: no warnings"; else fail "man -l:"; echo "$warnings"; fi
if MANPAGER=cat MANWIDTH=80 man -M "$root/usr/share/man" zscheck 2>/dev/null | grep -q "^ZSCHECK(1)"; then
  pass "man finds and shows zscheck"
else
  fail "man -M <root>/usr/share/man zscheck"
fi
if lintian --fail-on error --color never "$dist/$deb" 2>/dev/null; then
  pass "lintian: no errors"
else
  fail "lintian reports errors"
fi

echo "== $tgz =="
top=${tgz%.tar.gz}
same "file list of the .tar.gz" \
  "$top/bin/zscheck
$top/share/doc/zscheck/LICENSE
$top/share/doc/zscheck/README.md
$top/share/man/man1/zscheck.1.gz" \
  "$(tar -tzf "$dist/$tgz" | grep -v '/$' | sort)"

echo "== cmake --install =="
cmake --install "$here/build-package" --prefix "$scratch/prefix" >/dev/null
same "cmake --install installs what the .tar.gz holds" \
  "$(tar -tzf "$dist/$tgz" | grep -v '/$' | sed "s|^$top/||" | sort)" \
  "$(cd "$scratch/prefix" && find . -type f | sed 's|^\./||' | sort)"

echo "== $zip =="
top=${zip%.zip}
same "file list of the ZIP" \
  "$top/LICENSE.txt
$top/README.txt
$top/zscheck.exe" \
  "$(unzip -Z1 "$dist/$zip" | grep -v '/$' | sort)"
unzip -q "$dist/$zip" -d "$scratch/zip"
for text in README.md:README.txt LICENSE:LICENSE.txt; do
  source=${text%%:*}
  target=${text##*:}
  # The byte-order mark tells Notepad of Windows 7 that the text is UTF-8.
  if { printf '\357\273\277'; sed 's/$/\r/' "$here/$source"; } |
    cmp -s - "$scratch/zip/$top/$target" &&
    iconv -f UTF-8 -t UTF-8 "$scratch/zip/$top/$target" >/dev/null; then
    pass "$target is $source in UTF-8 with a byte-order mark and CR LF"
  else
    fail "$target is not $source in UTF-8 with a byte-order mark and CR LF"
  fi
done
exe=$scratch/zip/$top/zscheck.exe
shows_help "the ZIP's zscheck.exe /? under wine" "zscheck.exe V$version ($version win64)" \
  'Syntax: zscheck.exe [Indatei ...]' wine "$exe"
if wine "$probe" "$exe" "$version" </dev/null; then
  pass "version resource and manifest of the ZIP's zscheck.exe"
else
  fail "version resource and manifest of the ZIP's zscheck.exe"
fi

echo "== manifests of the Windows package managers =="
# They name the ZIP of this version by its SHA-256, and hold what Scoop and
# winget require.
if python3 - "$dist" "$zip" "$version" <<'PY'
import glob, hashlib, json, os, sys
import yaml
dist, zip_name, version = sys.argv[1:]
sha = hashlib.sha256(open(os.path.join(dist, zip_name), "rb").read()).hexdigest()
problems = []
def need(ok, what):
    if not ok:
        problems.append(what)
scoop = json.load(open(os.path.join(dist, "zscheck.json"), encoding="utf-8"))
for key in ("version", "description", "homepage", "license", "url", "hash", "bin"):
    need(key in scoop, "scoop: " + key)
need(scoop.get("version") == version, "scoop: version")
need(scoop.get("hash") == sha, "scoop: hash")
need(scoop.get("url", "").endswith("/" + zip_name), "scoop: url")
need(scoop.get("bin") == "zscheck.exe", "scoop: bin")
folder = os.path.join(dist, "winget", "manifests", "z", "Zscheck", "Zscheck", version)
files = sorted(os.path.basename(p) for p in glob.glob(os.path.join(folder, "*.yaml")))
need(files == ["Zscheck.Zscheck.installer.yaml", "Zscheck.Zscheck.locale.de-DE.yaml",
               "Zscheck.Zscheck.yaml"], "winget: files %s" % files)
manifests = {name: yaml.safe_load(open(os.path.join(folder, name), encoding="utf-8")) for name in files}
for name, m in manifests.items():
    need(m.get("PackageIdentifier") == "Zscheck.Zscheck", name + ": identifier")
    need(str(m.get("PackageVersion")) == version, name + ": version")
    need(m.get("ManifestVersion") == "1.6.0", name + ": manifest version")
installer = manifests.get("Zscheck.Zscheck.installer.yaml", {})
need(installer.get("InstallerType") == "zip", "winget: zip")
need(installer.get("NestedInstallerType") == "portable", "winget: portable")
nested = (installer.get("NestedInstallerFiles") or [{}])[0]
need(nested.get("PortableCommandAlias") == "zscheck", "winget: alias")
need(nested.get("RelativeFilePath") == zip_name[:-4] + "\\zscheck.exe", "winget: nested file")
entry = (installer.get("Installers") or [{}])[0]
need(entry.get("InstallerSha256", "").lower() == sha, "winget: hash")
need(entry.get("InstallerUrl") == scoop.get("url"), "winget: url")
locale = manifests.get("Zscheck.Zscheck.locale.de-DE.yaml", {})
for key in ("Publisher", "PackageName", "License", "ShortDescription"):
    need(key in locale, "winget: " + key)
for p in problems:
    print("  " + p)
sys.exit(1 if problems else 0)
PY
then
  pass "the Scoop and winget manifests name the ZIP by its hash and version"
else
  fail "the Scoop and winget manifests"
fi

echo "packages: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
