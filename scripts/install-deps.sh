#!/usr/bin/env bash
# Installs the Debian packages a build needs, only those missing. Groups:
#   base     compilers, CMake, tests (Python's ipaddress as an independent reading, grepcidr as
#            the reference of filtrar), sanitizers and fuzzing
#   gui      the Qt window, its tests and the screenshots (a window manager for the title bar)
#   windows  the MinGW-w64 cross builds and Wine to run their tests
#   windows32 32-bit Wine (wine32:i386, the i386 architecture added to dpkg), to run the 32-bit
#            build's tests where the kernel runs 32-bit programs
#   firewall ipset and nftables, which load zantel-cli's output in the tests (as root)
#   bench    the benchmark peers and tools
#   package  the Debian package and the Windows zip: icons, checks, manual pages
#   icon     remaking zantel.exe's icon (scripts/make-icon.sh)
#   peers6   the IPv6 benchmark peers (Python ipaddress, netaddr; cidr-tools comes by npm)
#   web      the page in the browser: emscripten, Chromium and Node.js with npm for the test
#            driver (puppeteer-core, installed by npm into tests/web from its lock file)
set -euo pipefail

declare -A Groups=(
  [base]="cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev python3 grepcidr"
  [gui]="qt6-base-dev qt6-base-private-dev xvfb xauth openbox"
  [windows]="mingw-w64 googletest wine64 xvfb xauth"
  [windows32]="wine32:i386"
  [firewall]="ipset nftables"
  [bench]="iprange time hyperfine"
  [package]="dpkg-dev lintian desktop-file-utils appstream librsvg2-bin man-db groff-base zip unzip file"
  [icon]="imagemagick"
  [peers6]="python3 python3-netaddr"
  [web]="emscripten chromium fonts-liberation cmake ninja-build"
)

Wanted=()
for Group in "${@:-base}"; do
  [[ -n "${Groups[$Group]:-}" ]] || { echo "install-deps: unknown group '$Group'" >&2; exit 2; }
  for Package in ${Groups[$Group]}; do
    dpkg-query -W -f='${Status}' "$Package" 2>/dev/null | grep -q "install ok installed" ||
      Wanted+=("$Package")
  done
done

# Node.js and npm for the page's test driver: the machine's own where it has them (a Node.js
# from elsewhere does not sit beside Debian's npm), else Debian's.
if [[ " ${*:-base} " == *" web "* ]] && ! command -v npm >/dev/null; then
  Wanted+=(nodejs npm)
fi

if ((${#Wanted[@]})); then
  echo "Installing: ${Wanted[*]}"
  Sudo=""
  [[ $(id -u) -eq 0 ]] || Sudo="sudo"
  # A 32-bit package (wine32:i386) needs its architecture known to dpkg first.
  if [[ " ${Wanted[*]}" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $Sudo dpkg --add-architecture i386
  fi
  $Sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $Sudo apt-get install -y -qq --no-install-recommends "${Wanted[@]}" >/dev/null
fi
