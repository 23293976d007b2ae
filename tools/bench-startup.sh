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

cmake --preset startup >/dev/null
cmake --build build-startup --target zrv zrv_minimal_window zrv_startup_bench -j "$jobs"

runs=20
extra=()
while (($#)); do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        *) extra+=("$1"); shift ;;
    esac
done

source tools/display.sh
trap stop_display EXIT
start_display

echo "== Start-up under Xvfb $DISPLAY with openbox, $runs alternating runs each"
# The baseline (last) shows a Chinese label, as the tool does; the ASCII one shows the font's cost.
minimal=build-startup/bench/startup/zrv_minimal_window
build-startup/bench/startup/zrv_startup_bench --runs "$runs" \
    "zrv=build-startup/ui/qt/zrv" "${extra[@]}" "minimal-ascii=$minimal:Hello" "minimal=$minimal"
