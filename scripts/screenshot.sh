#!/usr/bin/env bash
# Retakes the README's pictures on a virtual X display (Xvfb, 96 dpi) under a window manager
# (openbox), so that the window shows with its title bar: docs/screenshot.png, the default list
# optimised, and docs/error-box.png, the box of a bad line; and the same two of the page in
# Chromium, which its tests take (docs/web-page.png, docs/web-error-box.png).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh base gui
cmake -S . -B build/screenshot -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTEL_BUILD_TESTS=OFF >/dev/null
cmake --build build/screenshot --target zantel_screenshots
mkdir -p docs
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
  xvfb-run --auto-servernum --server-args="-screen 0 800x600x24 -dpi 96" bash -c '
    openbox --sm-disable & Manager=$!
    sleep 1
    build/screenshot/docs/zantel_screenshots docs/screenshot.png docs/error-box.png
    Status=$?
    kill $Manager
    exit $Status'
scripts/test-web.sh >/dev/null
cp build/web/tests/web/screenshots/web-page.png build/web/tests/web/screenshots/web-error-box.png docs/
echo "wrote docs/screenshot.png, docs/error-box.png, docs/web-page.png and docs/web-error-box.png"
