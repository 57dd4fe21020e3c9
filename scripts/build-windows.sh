#!/usr/bin/env bash
# Builds zantel.exe for Windows with Debian's MinGW-w64 cross compilers: the 32-bit program
# (build/win32-i686/ui/zantel.exe) and the 64-bit one (build/win32-x86_64/ui/zantel.exe).
# Extra arguments go to both CMake configurations.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh windows

for Arch in i686 x86_64; do
  echo "== build zantel.exe ($Arch)"
  Toolchain=()
  [[ -f build/win32-$Arch/CMakeCache.txt ]] ||
    Toolchain=(-DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$Arch-w64-mingw32.cmake")
  cmake -S . -B "build/win32-$Arch" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTEL_WERROR=ON \
    "${Toolchain[@]}" "$@" >/dev/null
  cmake --build "build/win32-$Arch" -j "${ZANTEL_JOBS:-$(nproc)}" --target zantel
done
ls -l build/win32-i686/ui/zantel.exe build/win32-x86_64/ui/zantel.exe
