#!/usr/bin/env bash
# Tests the Windows build: builds both zantel.exe files and the test programs of both, checks the
# .exe files' headers, then runs the test programs under Wine (under Xvfb, in a fresh prefix of
# each width): the window driven for real, the version record of both .exe files, the engine
# tests; the 64-bit ones under 64-bit Wine, the 32-bit ones under 32-bit Wine (wine32:i386,
# scripts/install-deps.sh windows32). A machine whose kernel runs no 32-bit program ("Exec
# format error") builds the 32-bit tests but cannot run them: it says so and goes on.
set -euo pipefail
cd "$(dirname "$0")/.."
Jobs=${ZANTEL_JOBS:-$(nproc)}

scripts/build-windows.sh
for Arch in x86_64 i686; do
  echo "== build the Windows tests ($Arch)"
  cmake --build "build/win32-$Arch" -j "$Jobs"
done

echo "== check the .exe files"
for Arch in i686 x86_64; do
  tests/win32/check_exe.sh "$Arch" "build/win32-$Arch/ui/zantel.exe"
done

# The Wine launcher of each width, Debian's own paths first.
Launcher() { # CANDIDATE...: the first that runs
  local Candidate
  for Candidate in "$@"; do
    [[ -n $Candidate && -x $Candidate ]] && { echo "$Candidate"; return; }
  done
}
Wine64=$(Launcher /usr/lib/wine/wine64 "$(command -v wine64 || true)")
Wine32=$(Launcher /usr/lib/wine/wine "$(command -v wine || true)")
[[ -n $Wine64 ]] || { echo "test-windows: no 64-bit Wine launcher (package wine64)" >&2; exit 1; }
Arches=(x86_64)
if [[ -z $Wine32 ]]; then
  echo "test-windows: the 32-bit tests are built, not run: no 32-bit Wine (scripts/install-deps.sh windows32)"
elif ! Said=$("$Wine32" --version 2>&1); then
  echo "test-windows: the 32-bit tests are built, not run: this machine does not run 32-bit programs (${Said%%$'\n'*})"
else
  Arches+=(i686)
fi

Prefixes=()
trap 'rm -rf "${Prefixes[@]}"' EXIT
export WINEDEBUG=-all
# No Mono or Gecko to offer: their install prompt would wait for a person.
export WINEDLLOVERRIDES="mscoree,mshtml="

WinPath() { local Path; Path=$(realpath "$1"); echo "Z:${Path//\//\\}"; }
export ZANTEL_EXE_FILES="$(WinPath build/win32-i686/ui/zantel.exe);$(WinPath build/win32-x86_64/ui/zantel.exe)"

Status=0
for Arch in "${Arches[@]}"; do
  if [[ $Arch == x86_64 ]]; then
    export ZANTEL_WINE=$Wine64 WINEARCH=win64
  else
    export ZANTEL_WINE=$Wine32 WINEARCH=win32
  fi
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/zantel-wine-$Arch.XXXXXX")
  Prefixes+=("$WINEPREFIX")
  export WINEPREFIX
  Bin=build/win32-$Arch/tests/win32
  echo "== run the Windows tests under Wine ($Arch)"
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
  ' run "$Bin/win32_window_tests.exe" "$Bin/win32_engine_tests.exe" || Status=1
done
exit $Status
