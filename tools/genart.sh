#!/usr/bin/env bash
# Builds the picture generator and redraws the forms' pictures.
#   tools/genart.sh               writes forms/*/*.bmp
#   tools/genart.sh PREVIEW_DIR   also writes PNG copies (real size and x4) there
set -euo pipefail
VELMORA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$VELMORA_ROOT/tools/setup.sh"

build="$VELMORA_ROOT/build-run"
velmora_install_packages VELMORA_RUN_PACKAGES
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$VELMORA_ROOT" -B "$build" -G Ninja "${VELMORA_RUN_BUILD_ARGS[@]}" >&2
fi
cmake --build "$build" --target genart >&2
QT_QPA_PLATFORM=offscreen "$build/tools/genart" "$VELMORA_ROOT/forms" "$@"
