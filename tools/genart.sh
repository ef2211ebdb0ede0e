#!/usr/bin/env bash
# Builds the picture generators and redraws the committed pictures: the
# forms' pictures and the program's icon.
#   tools/genart.sh               writes forms/*/*.bmp and app/icons/hicolor/*
#   tools/genart.sh PREVIEW_DIR   also writes PNG copies of the forms' pictures (real size and x4) there
set -euo pipefail
VELMORA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$VELMORA_ROOT/tools/setup.sh"

build="$VELMORA_ROOT/build-run"
velmora_install_packages VELMORA_RUN_PACKAGES
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$VELMORA_ROOT" -B "$build" -G Ninja "${VELMORA_RUN_BUILD_ARGS[@]}" >&2
fi
cmake --build "$build" --target genart genicon >&2
QT_QPA_PLATFORM=offscreen "$build/tools/genart" "$VELMORA_ROOT/forms" "$@"
QT_QPA_PLATFORM=offscreen "$build/tools/genicon" "$VELMORA_ROOT/app/icons"
