#!/bin/bash
# Start-up benchmark: builds the program and a minimal Qt 6 Widgets window (one label) with the same
# flags, then, under a private Xvfb with openbox, times each from process start to its window being
# mapped and takes its peak resident memory, alternating them, and prints medians and the ratios
# to the baseline.
# Usage: tools/bench-startup.sh [--runs N] [more NAME=PROGRAM[:ARG] before the baseline...]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build run bench
jobs="$(nproc)"

cmake -S . -B build-startup -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-startup --target zrv zrv_minimal_window zrv_startup_bench -j "$jobs"

runs=20
extra=()
while (($#)); do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        *) extra+=("$1"); shift ;;
    esac
done

tmp="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the fd.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s "$tmp/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(cat "$tmp/display")"
openbox >"$tmp/openbox.log" 2>&1 &
pids+=($!)
# Ready once the window manager has announced itself on the root window.
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

echo "== Start-up under Xvfb $DISPLAY with openbox, $runs alternating runs each"
# The baseline (last) shows a Chinese label, as the tool does; the ASCII one shows the font's cost.
minimal=build-startup/bench/startup/zrv_minimal_window
build-startup/bench/startup/zrv_startup_bench --runs "$runs" \
    "zrv=build-startup/ui/zrv" "${extra[@]}" "minimal-ascii=$minimal:Hello" "minimal=$minimal"
