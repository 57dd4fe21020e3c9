#!/usr/bin/env bash
# Tests the Windows build: builds both zantel.exe files and the 64-bit test programs, checks the
# .exe files' headers, then runs the test programs under Wine (64-bit, under Xvfb, in a fresh
# prefix): the window driven for real, the version record of both .exe files, the engine tests.
# This machine runs no 32-bit code, so the i686 build is checked but not run.
set -euo pipefail
cd "$(dirname "$0")/.."
Jobs=${ZANTEL_JOBS:-$(nproc)}

scripts/build-windows.sh
echo "== build the Windows tests (x86_64)"
cmake --build build/win32-x86_64 -j "$Jobs"

echo "== check the .exe files"
for Arch in i686 x86_64; do
  tests/win32/check_exe.sh "$Arch" "build/win32-$Arch/ui/zantel.exe"
done

Wine=""
for Candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)"; do
  [[ -n $Candidate && -x $Candidate ]] && { Wine=$Candidate; break; }
done
[[ -n $Wine ]] || { echo "test-windows: no 64-bit Wine launcher (package wine64)" >&2; exit 1; }

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/zantel-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko to offer: their install prompt would wait for a person.
export WINEDLLOVERRIDES="mscoree,mshtml="
trap 'rm -rf "$WINEPREFIX"' EXIT

WinPath() { local Path; Path=$(realpath "$1"); echo "Z:${Path//\//\\}"; }
export ZANTEL_EXE_FILES="$(WinPath build/win32-i686/ui/zantel.exe);$(WinPath build/win32-x86_64/ui/zantel.exe)"
export ZANTEL_WINE=$Wine
Bin=build/win32-x86_64/tests/win32

echo "== run the Windows tests under Wine"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -uo pipefail
  Server="$(dirname "$ZANTEL_WINE")/wineserver"
  [[ -x $Server ]] || Server=$(command -v wineserver64 || command -v wineserver)
  "$ZANTEL_WINE" wineboot -i >/dev/null 2>&1
  # Windows not managed by a window manager (Xvfb has none): no wait for one on each close.
  "$ZANTEL_WINE" reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
  Status=0
  for Program in "$@"; do
    echo "-- $Program"
    timeout 300 "$ZANTEL_WINE" "$Program" --gtest_brief=1 || Status=1
  done
  "$Server" -k 2>/dev/null
  exit $Status
' run "$Bin/win32_window_tests.exe" "$Bin/win32_engine_tests.exe"
