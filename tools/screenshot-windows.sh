#!/bin/bash
# Screenshot of the Windows program for the README: cross-builds zrv.exe, starts it under Wine on a
# private Xvfb with openbox and captures the framed window to docs/screenshot-windows.png.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build run test win
cmake --preset windows-screenshot >/dev/null
cmake --build build-win32-screenshot --target zrv -j "$(nproc)"
mkdir -p docs

source tools/display.sh
source tools/wine.sh
wine_start "$PWD/build-win32-screenshot/wineprefix"
pid=""
finish() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
    wine_stop "$WINEPREFIX"
    stop_display
}
trap finish EXIT
start_display
# The pointer stays off the window, so the status bar shows no hint.
xdotool mousemove 0 0

wine build-win32-screenshot/ui/win32/zrv.exe &
pid=$!
win="$(timeout 30 xdotool search --sync --onlyvisible --name '数据转换工具' | head -n 1)"
# Lets the first paint and the window manager's frame settle.
sleep 1
out=docs/screenshot-windows.png
import -silent -window "$win" -frame "$out"
echo "$out: $(identify -format '%wx%h' "$out")"
