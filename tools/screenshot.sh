#!/usr/bin/env bash
# Takes the saver's screenshot for the README and the AppStream description:
# QZW /S with the default settings on a private 1280 x 720 X server.
#   tools/screenshot.sh [QZW] [OUT]   (build-run/app/QZW, docs/screenshot.png)
set -euo pipefail
VELMORA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
qzw=${1:-$VELMORA_ROOT/build-run/app/QZW}
out=${2:-$VELMORA_ROOT/docs/screenshot.png}
for tool in Xvfb import; do
  command -v $tool >/dev/null || { echo "$tool is missing: ./test installs it" >&2; exit 1; }
done
work=$(mktemp -d)
saver= server=
# The saver ends before its server, so that it never sees the server go.
trap '[ -z "$saver" ] || { kill $saver; wait $saver || true; }; [ -z "$server" ] || kill $server; rm -rf "$work"' EXIT
exec {fd}<> <(:)
Xvfb -displayfd $fd -nolisten tcp -noreset -screen 0 1280x720x24 >/dev/null 2>&1 &
server=$!
read -r -u $fd number
mkdir -m 700 "$work/runtime"
env -i PATH="$PATH" HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
  DISPLAY=":$number" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 "$qzw" /S &
saver=$!
# Long enough for the banner to come in and the sprite to leave its corner.
sleep 2
mkdir -p "$(dirname "$out")"
import -display ":$number" -window root -strip "$out"
