#!/usr/bin/env bash
# Builds the window and opens it: installs what is missing on Debian, builds a release build in
# build/run and starts zantel. Arguments go to the program (Qt's own, such as -platform).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh base gui
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTEL_BUILD_TESTS=OFF >/dev/null
cmake --build build/run --target zantel

# The program itself says in one line when there is no display to open the window on.
exec build/run/ui/zantel "$@"
