#!/usr/bin/env bash
# Retakes docs/screenshot.png: the window on a virtual X display (Xvfb, 96 dpi), the default
# list optimised.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh base gui
cmake -S . -B build/screenshot -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTEL_BUILD_TESTS=OFF >/dev/null
cmake --build build/screenshot --target zantel_screenshot
mkdir -p docs
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
  xvfb-run --auto-servernum --server-args="-screen 0 800x600x24 -dpi 96" \
  build/screenshot/packaging/zantel_screenshot docs/screenshot.png
echo "wrote docs/screenshot.png"
