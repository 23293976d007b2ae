#!/bin/bash
# Screenshots of the window for the README: builds zrv, starts it under a private Xvfb with openbox
# and captures the framed window to docs/screenshot.png, then again at QT_SCALE_FACTOR=2 to
# docs/screenshot-2x.png.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build run test

cmake --preset screenshot >/dev/null
cmake --build build-screenshot --target zrv -j "$(nproc)"
mkdir -p docs

source tools/display.sh
trap stop_display EXIT
start_display
# The pointer stays off the window, so the status bar shows no hint.
xdotool mousemove 0 0

# shoot OUTPUT [ENV=VALUE...]
shoot() {
    local out="$1"
    shift
    env "$@" build-screenshot/ui/qt/zrv &
    local pid=$!
    local win
    win="$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)"
    # Lets the first paint and the window manager's frame settle.
    sleep 1
    import -silent -window "$win" -frame "$out"
    kill "$pid"
    wait "$pid" || true
    echo "$out: $(identify -format '%wx%h' "$out")"
}

shoot docs/screenshot.png QT_SCALE_FACTOR=1
shoot docs/screenshot-2x.png QT_SCALE_FACTOR=2
