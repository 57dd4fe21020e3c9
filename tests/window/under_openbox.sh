#!/usr/bin/env bash
# Runs window tests on a virtual X display under a real window manager (openbox), where the
# window gets its frame and title bar: under_openbox.sh WINDOW_TESTS GTEST_FILTER
set -euo pipefail
Tests=$1
Filter=$2
exec env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
  xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24 -dpi 96" bash -c '
    openbox --sm-disable >/dev/null 2>&1 & Manager=$!
    sleep 1
    "$1" --gtest_filter="$2" --gtest_brief=1
    Status=$?
    kill $Manager
    exit $Status' run "$Tests" "$Filter"
