#!/usr/bin/env bash
# Builds the page: build/web/ui/zantel.html, the window in one self-contained HTML file (the
# engine and window layer compiled to WebAssembly by Debian's emscripten), which opens from
# disk and makes no network request. Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh web
# Debian's emscripten finds its JavaScript helpers (acorn) there, whichever node runs it.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTEL_WERROR=ON "$@" >/dev/null
cmake --build build/web -j "${ZANTEL_JOBS:-$(nproc)}"
echo "built build/web/ui/zantel.html ($(stat -c %s build/web/ui/zantel.html) bytes)"
