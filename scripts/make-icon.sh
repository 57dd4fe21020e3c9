#!/usr/bin/env bash
# Remakes ui/zantel.ico, zantel.exe's main icon, from the program's icon art
# (packaging/zantel.png, the image the Qt window shows): the sizes Windows asks for, in one file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh icon
/usr/bin/convert packaging/zantel.png -background none \
  -define icon:auto-resize=256,64,48,32,24,16 ui/zantel.ico
echo "wrote ui/zantel.ico"
