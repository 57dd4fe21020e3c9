#!/usr/bin/env bash
# Builds and runs every test on a fresh Debian machine: installs what is missing, then the
# plain build (warnings as errors), the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of each fuzz target, the Windows build's tests, and
# the Debian package and Windows zip (built, checked, installed and removed).
set -euo pipefail
cd "$(dirname "$0")/.."
Jobs=$(nproc)

scripts/install-deps.sh base firewall gui windows package

echo "== build and test"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZANTEL_WERROR=ON >/dev/null
cmake --build build/test -j "$Jobs"
ctest --test-dir build/test --output-on-failure -j "$Jobs"

echo "== build and test under ASan and UBSan"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZANTEL_WERROR=ON \
  -DZANTEL_SANITIZE=address,undefined >/dev/null
cmake --build build/sanitize -j "$Jobs"
# The reload test spends its 40 s in ipset and nft loading a million entries; the plain build
# has run it on the same output.
ctest --test-dir build/sanitize --output-on-failure -j "$Jobs" \
  -E 'RealFirewall.ReloadLeavesExactlyTheNewList'

echo "== the window's tests with Qt's public text API alone"
# The edit box fills its document through Qt's private API where the headers are installed, as
# they are here: the public insertion, its fallback, is built and tested too.
cmake -S . -B build/qt-public -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZANTEL_WERROR=ON \
  -DZANTEL_QT_PRIVATE_TEXT=OFF -DZANTEL_BUILD_CLI=OFF >/dev/null
cmake --build build/qt-public -j "$Jobs" --target window_tests
ctest --test-dir build/qt-public --output-on-failure -j "$Jobs" -R '^WindowTest'

echo "== fuzz"
scripts/fuzz.sh "${ZANTEL_FUZZ_SECONDS:-20}"

echo "== Windows build, tested under Wine"
scripts/test-windows.sh

echo "== Debian package and Windows zip"
scripts/test-package.sh
