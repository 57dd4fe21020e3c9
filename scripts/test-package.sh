#!/usr/bin/env bash
# Tests what a user installs. Builds the Debian package and the Windows zip
# (scripts/package.sh), checks the package with lintian, installs it with dpkg, runs the
# installed zantel-cli from PATH, checks the installed desktop entry, AppStream record, manual
# pages and completion, removes it and checks that nothing of it is left; then checks the zip.
# Needs root (or sudo) for dpkg; stops if zantel is already installed on this machine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/package.sh
Debs=(build/package/zantel_*.deb)
Zips=(build/package/zantel-*-windows.zip)
((${#Debs[@]} == 1 && ${#Zips[@]} == 1)) || { echo "test-package: not one .deb and one .zip" >&2; exit 1; }
Deb=${Debs[0]} Zip=${Zips[0]}
Version=$(dpkg-deb -f "$Deb" Version)
UpstreamVersion=${Version%-*}
Sudo=""
[[ $(id -u) -eq 0 ]] || Sudo=sudo
Scratch=$(mktemp -d)
Installed=""
Cleanup() {
  [[ -z $Installed ]] || $Sudo dpkg -P zantel >/dev/null || true
  rm -rf "$Scratch"
}
trap Cleanup EXIT
Fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== lintian $Deb"
Status=0
lintian --fail-on error,warning --display-info "$Deb" >"$Scratch/lintian" 2>&1 || Status=$?
grep -v "root privileges" "$Scratch/lintian" || true
((Status == 0)) || Fail "lintian reports errors or warnings"

echo "== install with dpkg"
if dpkg-query -W -f='${Status}' zantel 2>/dev/null | grep -q "ok installed"; then
  Fail "zantel is already installed here; remove it (dpkg -P zantel) to run this test"
fi
$Sudo apt-get satisfy -y -qq "$(dpkg-deb -f "$Deb" Depends)" >/dev/null
Installed=yes
$Sudo dpkg -i "$Deb" >/dev/null
dpkg-query -L zantel >"$Scratch/files"

echo "== the installed programs"
[[ $(command -v zantel-cli) == /usr/bin/zantel-cli ]] || Fail "zantel-cli is not /usr/bin/zantel-cli on PATH"
[[ $(command -v zantel) == /usr/bin/zantel ]] || Fail "zantel is not /usr/bin/zantel on PATH"
for Program in zantel zantel-cli; do
  [[ $($Program --version | head -1) == "$Program (zantel) $UpstreamVersion" ]] ||
    Fail "$Program --version does not say $UpstreamVersion"
  $Program --version | grep -q "^Licença MIT" || Fail "$Program --version does not name the licence"
done
zantel-cli --help >"$Scratch/help" || Fail "zantel-cli --help failed"
grep -q "^Utilização: zantel-cli" "$Scratch/help" || Fail "zantel-cli --help does not start with its usage"
[[ $(printf '10.0.0.0/8\n10.1.0.0/16\n' | zantel-cli optimizar) == "10.0.0.0 - 10.255.255.255" ]] ||
  Fail "the installed zantel-cli gives a wrong result"
for Program in /usr/bin/zantel /usr/bin/zantel-cli; do
  ! ldd "$Program" | grep -q "not found" || Fail "$Program misses a library"
  file -b "$Program" | grep -q ", stripped" || Fail "$Program is not stripped"
done

echo "== desktop entry, AppStream record"
desktop-file-validate /usr/share/applications/zantel.desktop
appstreamcli validate --no-net --pedantic /usr/share/metainfo/io.github.zantel.zantel.metainfo.xml

echo "== manual pages"
for Page in zantel zantel-cli; do
  Path=$(man -w "$Page") || Fail "man does not find $Page(1)"
  [[ $Path == /usr/share/man/man1/$Page.1.gz ]] || Fail "$Page(1) found at $Path"
  Warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$Path" 2>&1 >/dev/null)
  [[ -z $Warnings ]] || Fail "$Page(1) renders with warnings: $Warnings"
  zcat "$Path" | LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z 2>"$Scratch/groff" || Fail "groff fails on $Page(1)"
  [[ ! -s $Scratch/groff ]] || Fail "groff warns on $Page(1): $(cat "$Scratch/groff")"
done
bash tests/packaging/check_cli_docs.sh /usr/bin/zantel-cli /usr/share/man/man1/zantel-cli.1.gz \
  /usr/share/bash-completion/completions/zantel-cli

echo "== licence"
Copyright=/usr/share/doc/zantel/copyright
head -1 "$Copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  Fail "$Copyright is not in the machine-readable format"
grep -q "^License: Expat$" "$Copyright" || Fail "$Copyright does not give the MIT (Expat) licence"
grep -q "<project_license>MIT</project_license>" /usr/share/metainfo/io.github.zantel.zantel.metainfo.xml ||
  Fail "the AppStream record does not give the MIT licence"

echo "== remove"
$Sudo dpkg -P zantel >/dev/null
Installed=""
! dpkg-query -W -f='${Status}' zantel 2>/dev/null | grep -q "ok installed" || Fail "zantel is still installed"
Left=0
while read -r Path; do
  if [[ -e $Path && ! -d $Path ]]; then
    echo "left behind: $Path" >&2; Left=1
  elif [[ -d $Path && -z $(ls -A "$Path") ]] && ! dpkg-query -S "$Path" >/dev/null 2>&1; then
    echo "left behind, empty and owned by no package: $Path" >&2; Left=1
  fi
done <"$Scratch/files"
((Left == 0)) || Fail "dpkg -P zantel left files behind"

echo "== Windows zip $Zip"
Name=$(basename "$Zip" .zip)
unzip -q "$Zip" -d "$Scratch/zip"
Expected=("$Name/32-bits/zantel.exe" "$Name/64-bits/zantel.exe" "$Name/zantel.html"
  "$Name/LEIA-ME.txt" "$Name/LICENSE.txt")
[[ $(cd "$Scratch/zip" && find . -type f | sed 's|^\./||' | sort) == "$(printf '%s\n' "${Expected[@]}" | sort)" ]] ||
  Fail "the zip holds $(cd "$Scratch/zip" && find . -type f | tr '\n' ' ')"
i686-w64-mingw32-objdump -f "$Scratch/zip/$Name/32-bits/zantel.exe" | grep -q "file format pei-i386" ||
  Fail "32-bits/zantel.exe is not a 32-bit Windows program"
x86_64-w64-mingw32-objdump -f "$Scratch/zip/$Name/64-bits/zantel.exe" | grep -q "file format pei-x86-64" ||
  Fail "64-bits/zantel.exe is not a 64-bit Windows program"
Page=$Scratch/zip/$Name/zantel.html
[[ $(head -c 15 "$Page") == "<!doctype html>" ]] || Fail "zantel.html is not an HTML page"
(($(stat -c %s "$Page") < 1000000)) || Fail "zantel.html is not under 1 MB"
ReadMe=$Scratch/zip/$Name/LEIA-ME.txt
[[ $(grep -c $'\r$' "$ReadMe") == $(wc -l <"$ReadMe") && $(tail -c 2 "$ReadMe" | od -An -c | tr -d ' ') == '\r\n' ]] ||
  Fail "LEIA-ME.txt does not end every line in CRLF"
! grep -q "@" "$ReadMe" || Fail "LEIA-ME.txt has a field left unfilled"
grep -q "zantel $UpstreamVersion" "$ReadMe" || Fail "LEIA-ME.txt does not name version $UpstreamVersion"
iconv -f UTF-8 -t UTF-8 "$ReadMe" >/dev/null || Fail "LEIA-ME.txt is not UTF-8"
[[ $(tr -d '\r' <"$Scratch/zip/$Name/LICENSE.txt") == "$(cat LICENSE)" ]] ||
  Fail "LICENSE.txt is not the project's LICENSE"
echo "packages pass"
