#!/usr/bin/env bash
# Builds what a user installs, in build/package/:
#   zantel_VERSION-1_ARCH.deb   the Debian package (release build with Debian's hardening flags)
#   zantel-VERSION-windows.zip  zantel.exe for 32- and 64-bit Windows, zantel.html (the same
#                               window in the browser), LEIA-ME.txt, LICENSE.txt
# With "deb" or "zip" as argument it builds only that one.
set -euo pipefail
cd "$(dirname "$0")/.."
Jobs=${ZANTEL_JOBS:-$(nproc)}
What=${1:-all}
Out=build/package

scripts/install-deps.sh base gui package

# The version the project declares, shared by both packages.
Version=$(sed -n 's/^project(zantel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ -n $Version ]] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }

if [[ $What == all || $What == deb ]]; then
  echo "== Debian package"
  # The flags Debian's own packages are built with: hardening, reproducible paths.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cmake -S . -B "$Out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTEL_WERROR=ON \
    -DZANTEL_BUILD_TESTS=OFF -DZANTEL_PACKAGE=ON \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
  cmake --build "$Out" -j "$Jobs"
  rm -f "$Out"/zantel_*.deb
  (cd "$Out" && cpack -G DEB >/dev/null)
  ls -l "$Out"/zantel_*.deb
fi

if [[ $What == all || $What == zip ]]; then
  echo "== Windows zip"
  scripts/build-windows.sh >/dev/null
  scripts/build-web.sh >/dev/null
  Name=zantel-$Version-windows
  Stage=$(mktemp -d)
  trap 'rm -rf "$Stage"' EXIT
  mkdir -p "$Stage/$Name/32-bits" "$Stage/$Name/64-bits"
  i686-w64-mingw32-strip -o "$Stage/$Name/32-bits/zantel.exe" build/win32-i686/ui/zantel.exe
  x86_64-w64-mingw32-strip -o "$Stage/$Name/64-bits/zantel.exe" build/win32-x86_64/ui/zantel.exe
  # Windows text: CRLF line ends (the source keeps its UTF-8 byte-order mark for Notepad).
  sed -e "s/@PROJECT_VERSION@/$Version/g" -e 's/$/\r/' packaging/windows/LEIA-ME.txt \
    >"$Stage/$Name/LEIA-ME.txt"
  cp build/web/ui/zantel.html "$Stage/$Name/zantel.html"
  # The licence goes with the program, as Windows text.
  sed 's/$/\r/' LICENSE >"$Stage/$Name/LICENSE.txt"
  mkdir -p "$Out"
  rm -f "$Out/$Name.zip"
  (cd "$Stage" && zip -q -X -r -9 "$OLDPWD/$Out/$Name.zip" "$Name")
  ls -l "$Out/$Name.zip"
fi
