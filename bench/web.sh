#!/usr/bin/env bash
# The page beside the Qt window on the same list, on the same machine: the seeded 1M-line mixed
# list (bench/run.sh's), pasted into each and each command timed from click to result. The Qt
# window runs on a virtual X display under openbox (bench/window_bench); the page in headless
# Chromium (bench/web_bench.mjs). Run in turn, so both see the same machine.
#   bench/web.sh [LINES] [RUNS]      (default 1000000 lines, 5 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
Lines=${1:-1000000}
Runs=${2:-5}
Seed=20240601

scripts/install-deps.sh base gui bench web
cmake -S . -B build/bench-window -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTEL_BUILD_TESTS=OFF \
  -DZANTEL_BUILD_CLI=OFF -DZANTEL_BUILD_BENCH=ON >/dev/null
cmake --build build/bench-window -j 2 --target window_bench zantel-generate >/dev/null
scripts/build-web.sh >/dev/null
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)

Work=$(mktemp -d)
trap 'rm -rf "$Work"' EXIT
build/bench-window/bench/zantel-generate mixed "$Lines" "$Seed" >"$Work/mixed.txt"

echo "== the Qt window"
env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
  xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24 -dpi 96" bash -c '
    openbox --sm-disable >/dev/null 2>&1 & Manager=$!
    sleep 1
    build/bench-window/bench/window_bench --runs "$1" "$2"
    Status=$?
    kill $Manager
    exit $Status' run "$Runs" "$Work/mixed.txt"

echo "== the page in Chromium"
node bench/web_bench.mjs build/web/ui/zantel.html "$Work/mixed.txt" --runs "$Runs"
