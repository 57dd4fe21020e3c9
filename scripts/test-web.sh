#!/usr/bin/env bash
# Builds the page (scripts/build-web.sh) and runs its tests in Chromium: the test driver,
# puppeteer-core, comes by npm into tests/web/node_modules as its lock file pins it, and drives
# Debian's chromium. The tests also take the README's pictures of the page, into
# build/web/tests/web/screenshots (scripts/screenshot.sh copies them into docs/).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-web.sh
echo "== the page's test driver (npm)"
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
echo "== the page's tests in Chromium"
ctest --test-dir build/web --output-on-failure
